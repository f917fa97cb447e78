#include "tools/pipeline_csv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "console/error.h"
#include "driver/segment_loader.h"
#include "filesys/file_source.h"
#include "textio/cp866_text.h"
#include "textio/csv.h"
#include "tools/pipeline.h"
#include "tools/pipeline_csv_reader.h"
#include "tools/segment_writer.h"

namespace tools {
namespace {

using testing::HasSubstr;
using textio::CsvCell;
using textio::CsvRecord;
using textio::ReadCsv;
using textio::operator""_cp866;

constexpr char kExample[] = PIPESURGE_EXAMPLE_DIR;

std::map<std::string, std::string> FileTexts(const Pipeline& pipeline) {
  std::map<std::string, std::string> texts;
  for (int n = 1; n <= kSegments; ++n) {
    texts[driver::SegmentFileName(n)] = SegmentFileText(pipeline, n);
  }
  return texts;
}

// Both ways: the segment files written from the tables load to them again, and so does the
// table; the table of what was loaded is the same table.
void ExpectRoundTrips(const Pipeline& pipeline) {
  EXPECT_TRUE(SamePipeline(LoadSegmentTexts(FileTexts(pipeline)), pipeline));
  const std::string csv = PipelineToCsv(pipeline);
  const Pipeline from_csv = PipelineFromCsv(csv, "p.csv");
  EXPECT_TRUE(SamePipeline(from_csv, pipeline));
  EXPECT_EQ(PipelineToCsv(from_csv), csv);
}

TEST(SegmentTableTest, TheExamplePipelineRoundTripsAndItsTableIsTheCommittedOne) {
  const Pipeline example = ReadSegmentFolder(kExample);
  EXPECT_EQ(example.model->PieceCount[40], 5);
  EXPECT_EQ(example.titles[31], "Участок 31, переход под дорогой"_cp866);
  ExpectRoundTrips(example);
  // The example's files are written in the customary layout with the shortest numbers, so the
  // files written back are the same bytes.
  const std::map<std::string, std::string> texts = FileTexts(example);
  filesys::FolderFiles disk(kExample);
  for (const auto& [name, text] : texts) {
    EXPECT_EQ(text, disk.ReadFile(name, driver::kSegmentFileFormat).value()) << name;
  }
  EXPECT_EQ(disk.ReadFile("pipeline.csv", {"файл таблицы", 1 << 20}).value(),
            PipelineToCsv(example))
      << "regenerate with: pipesurge-segments to-csv examples/pipeline "
         "examples/pipeline/pipeline.csv";
}

constexpr std::string_view kTitles[] = {"Участок, с запятой"_cp866, "  два пробела впереди"_cp866,
                                        "кавычка \" внутри"_cp866, "Ёё ж"_cp866};

// Five pieces and five fittings in every segment, values from every corner of the float range
// (denormals, the largest float, negative zero, long fractions), titles that need quotes, hold
// a quote or a control byte.
TEST(SegmentTableTest, FivePiecesAndFiveFittingsWithAwkwardValuesRoundTrip) {
  std::mt19937 random(7);
  auto any_float = [&random] {
    for (;;) {
      const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
      if (std::isfinite(value) && value != 0) return value;
    }
  };
  const std::string titles[] = {std::string(kTitles[0]),
                                std::string(kTitles[1]),
                                std::string(kTitles[2]),
                                std::string(kTitles[3]),
                                "tab\there\x01",
                                "",
                                "trailing  ",
                                std::string(255, 'x')};
  Pipeline pipeline;
  pipesurge::Model& m = *pipeline.model;
  for (int n = 1; n <= kSegments; ++n) {
    pipeline.titles[n] = titles[n % std::size(titles)];
    pipeline.title_numbers[n] = static_cast<int16_t>(n % 2 ? -32768 + n : 32767 - n);
    m.PieceCount[n] = 5;
    m.FittingCount[n] = 5;
    m.ReferencePiece[n] = static_cast<int16_t>(1 + n % 5);
    for (int k = 1; k <= 5; ++k) {
      // No negative length, diameter or roughness; lengths whose sum stays a float.
      m.PieceLength[n][k] = std::fabs(any_float()) / 8;
      m.PieceDiameter[n][k] = std::fabs(any_float());
      m.PieceRoughness[n][k] = std::fabs(any_float());
      m.FittingLossCoefficient[n][k] = any_float();
      m.FittingDiameter[n][k] = std::fabs(any_float());
    }
    m.PieceLength[n][1] = 20;  // the total length must not vanish
    m.InletElevation[n] = std::numeric_limits<float>::denorm_min();
    m.OutletElevation[n] = -std::numeric_limits<float>::max();
    m.InletPressure[n] = 0.1f;
    m.OutletPressure[n] = 0;
  }
  m.FittingLossCoefficient[7][5] = -0.0f;
  m.PieceLength[9][2] = 1.17549435e-38f;
  ExpectRoundTrips(pipeline);
}

// The example's table with one cell replaced; the row counts the header as row 1.
std::string ExampleCsvWith(int row, int column, const std::string& cell) {
  std::vector<CsvRecord> records = ReadCsv(PipelineToCsv(ReadSegmentFolder(kExample)), ',', "");
  records[row - 1].cells[column] = cell;
  std::string csv;
  for (const CsvRecord& record : records) {
    for (size_t i = 0; i < record.cells.size(); ++i) {
      if (i > 0) csv += ',';
      csv += CsvCell(record.cells[i]);
    }
    csv += "\n";
  }
  return csv;
}

std::string Refusal(const std::string& csv) {
  try {
    PipelineFromCsv(csv, "p.csv");
  } catch (const console::Error& error) {
    return error.what();
  }
  return "accepted";
}

TEST(SegmentTableTest, RefusesABadCellNamingItsRowAndColumn) {
  // Row 3 is segment 2: one piece, one fitting. The problems the segment checks find are the
  // console program's texts, inside the table tool's own.
  const struct {
    int column;
    const char* cell;
    const char* message;
  } cases[] = {
      {0, "3", "row 3, column A (segment): expected the segment number 2"},
      {1, "\"кавычка\", запятая", "row 3, column B (title): a double quote"},
      {1, "★", "row 3, column B (title): the character «★» (position 1) cannot be written"},
      {2, "", "row 3, column C (title_number): the cell is empty, a number is needed"},
      {3, "6", "row 3, column D (fitting_count): ожидалось целое число от 0 до 5, read «6»"},
      {3, "40000", "column D (fitting_count): целое число вне диапазона -32768..32767"},
      {4, "2.5", "row 3, column E (piece_count): expected a whole number, read «2.5»"},
      {5, "2", "row 3, column F (reference_piece): ожидалось целое число от 1 до 1"},
      {6, "0", "row 3, column G (piece1_length_m): сумма длин участков равна нулю"},
      {7, "0", "row 3, column H (piece1_diameter_m): значение не может быть равно нулю"},
      {7, "0,207", "column H (piece1_diameter_m): not a number: a decimal comma"},
      {7, "abc", "row 3, column H (piece1_diameter_m): not a number, read «abc»"},
      {7, "1E39", "column H (piece1_diameter_m): число слишком велико, read «1E39»"},
      {7, "1E400", "column H (piece1_diameter_m): the exponent is out of range"},
      {7, "0.1234567890123456789", "column H (piece1_diameter_m): more than 18 digits"},
      {8, "", "row 3, column I (piece1_roughness_m): the cell is empty"},
      {8, "-1E-4", "column I (piece1_roughness_m): значение не может быть отрицательным"},
      {22, "-0.2", "column W (fitting1_diameter_m): значение не может быть отрицательным"},
      {9, "1", "row 3, column J (piece2_length_m): piece 2 is filled in, but the piece count is 1"},
      {23, "0.3", "column X (fitting2_loss_coefficient): fitting 2 is filled in"},
      {22, "0", "row 3, column W (fitting1_diameter_m): значение не может быть равно нулю"},
      {34, "", "row 3, column AI (outlet_pressure_Pa): the cell is empty"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Refusal(ExampleCsvWith(3, c.column, c.cell)), HasSubstr(c.message)) << c.message;
  }
  EXPECT_THAT(Refusal(ExampleCsvWith(1, 7, "piece1_bore_m")),
              HasSubstr("p.csv: row 1, column H (piece1_diameter_m): expected the column header "
                        "«piece1_diameter_m», read «piece1_bore_m»"));
  std::string short_table = PipelineToCsv(ReadSegmentFolder(kExample));
  short_table.resize(short_table.rfind("\n100,") + 1);
  EXPECT_EQ(Refusal(short_table),
            "p.csv: the table has 99 segments, 100 are needed (trub1.bas … trub100.bas)");
}

// A spreadsheet would take these titles as formulas; written behind an apostrophe they are text,
// and they read back as the same bytes, as does a title that begins with an apostrophe itself.
TEST(SegmentTableTest, TitlesThatLookLikeFormulasAreWrittenAsTextAndReadBack) {
  const struct {
    const char* title;
    const char* cell;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+7", "'+7"},
      {"-", "'-"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"'quoted", "''quoted"},
      {"'", "''"},
      {"'=x", "''=x"},
      {"a=b", "a=b"},
  };
  Pipeline pipeline = ReadSegmentFolder(kExample);
  for (const auto& c : cases) {
    pipeline.titles[5] = c.title;
    const std::string csv = PipelineToCsv(pipeline);
    EXPECT_EQ(ReadCsv(csv, ',', "").at(5).cells.at(1), ReadCsv(c.cell, ',', "").at(0).cells.at(0))
        << c.title;
    EXPECT_EQ(PipelineFromCsv(csv, "p.csv").titles[5], c.title);
  }
  // An apostrophe that writing would not have added is part of the title.
  EXPECT_EQ(PipelineFromCsv(ExampleCsvWith(6, 1, "'abc"), "p.csv").titles[5], "'abc");
}

// A spreadsheet set to decimal commas saves with semicolons, CR LF, often a byte order mark and
// blank rows at the end: the same tables.
TEST(SegmentTableTest, ReadsATableSavedWithSemicolonsAndDecimalCommas) {
  const Pipeline example = ReadSegmentFolder(kExample);
  std::string csv = "\xEF\xBB\xBF";
  for (const CsvRecord& record : ReadCsv(PipelineToCsv(example), ',', "")) {
    for (size_t i = 0; i < record.cells.size(); ++i) {
      std::string cell = record.cells[i];
      if (i != 1) {
        for (char& c : cell) c = c == '.' ? ',' : c;
      }
      if (i > 0) csv += ';';
      csv += CsvCell(cell, ';');
    }
    csv += "\r\n";
  }
  csv += ";;;\r\n\r\n";
  EXPECT_TRUE(SamePipeline(PipelineFromCsv(csv, "p.csv"), example));
}

TEST(SegmentTableTest, ReadingAFolderNamesTheFolderInTheLoadersMessages) {
  try {
    ReadSegmentFolder("/nonexistent/pipeline");
    FAIL();
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("/nonexistent/pipeline/trub1.bas: file not found"));
  }
}

}  // namespace
}  // namespace tools
