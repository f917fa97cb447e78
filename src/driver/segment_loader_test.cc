#include "driver/segment_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/error.h"
#include "driver/driver_fixture.h"

namespace driver {
namespace {

using pipesurge::Model;
using testing::HasSubstr;

// Loads one segment file as segment 1.
struct OneFile : DriverFixture {
  explicit OneFile(const std::string& contents) {
    model->XRMAX = 1;
    files.files["trub1.bas"] = contents;
  }
  void Load() { LoadSegments(*model, files, &show); }
};

constexpr const char* kTwoPiecesOneFitting =
    "Main line,7\r\n"
    "1,2,2\r\n"
    "12.5,0.2,0.0001\r\n"
    "7.5,0.15,0.0002\r\n"
    "0.3,0.2\r\n"
    "10,11.5,98000,88000\r\n";

void ExpectTwoPiecesOneFitting(const Model& m) {
  EXPECT_EQ(m.FittingCount[1], 1);
  EXPECT_EQ(m.PieceCount[1], 2);
  EXPECT_EQ(m.ReferencePiece[1], 2);
  EXPECT_EQ(m.PieceLength[1][1], 12.5f);
  EXPECT_EQ(m.PieceDiameter[1][1], 0.2f);
  EXPECT_EQ(m.PieceRoughness[1][1], 0.0001f);
  EXPECT_EQ(m.PieceLength[1][2], 7.5f);
  EXPECT_EQ(m.PieceDiameter[1][2], 0.15f);
  EXPECT_EQ(m.PieceRoughness[1][2], 0.0002f);
  EXPECT_EQ(m.FittingLossCoefficient[1][1], 0.3f);
  EXPECT_EQ(m.FittingDiameter[1][1], 0.2f);
  EXPECT_EQ(m.InletElevation[1], 10.0f);
  EXPECT_EQ(m.OutletElevation[1], 11.5f);
  EXPECT_EQ(m.InletPressure[1], 98000.0f);
  EXPECT_EQ(m.OutletPressure[1], 88000.0f);
}

TEST(SegmentLoaderTest, ReadsEveryGroupIntoTheTablesAndEchoesTitleAndNumber) {
  OneFile f(kTwoPiecesOneFitting);
  f.Load();
  ExpectTwoPiecesOneFitting(*f.model);
  // Title, a zone step to column 15, the number in free form.
  EXPECT_EQ(f.Row(1), "Main line      7");
  EXPECT_EQ(f.console.screen().row(), 2);
}

TEST(SegmentLoaderTest, OneCommaSeparatedLineLoadsLikeOneGroupPerLine) {
  OneFile f("Main line,7,1,2,2,12.5,0.2,0.0001,7.5,0.15,0.0002,0.3,0.2,10,11.5,98000,88000");
  LoadSegments(*f.model, f.files);  // headless: nothing is echoed
  ExpectTwoPiecesOneFitting(*f.model);
  EXPECT_EQ(f.Row(1), "");
}

TEST(SegmentLoaderTest, TextAfterTheLastFieldAndAfterAnEndOfFileByteIsIgnored) {
  for (const std::string& tail : {std::string("more text, 1, 2\r\n"), std::string("\x1A"
                                                                                  "0,0,")}) {
    OneFile f(kTwoPiecesOneFitting + tail);
    f.Load();
    ExpectTwoPiecesOneFitting(*f.model);
  }
  // The end-of-file byte cuts the last field short: the file ends early.
  OneFile cut(std::string("Main line,7\r\n1,2,2\r\n12.5,0.2,0.0001\r\n\x1A") +
              "7.5,0.15,0.0002\r\n0.3,0.2\r\n10,11.5,98000,88000\r\n");
  EXPECT_THROW(cut.Load(), console::Error);
}

TEST(SegmentLoaderTest, CountsAreRoundedHalfToEven) {
  // A fitting count of 2.5 is 2 and a piece count of 3.5 is 4.
  OneFile f(
      "T,1\r\n2.5,3.5,1\r\n1,0.2,0.001\r\n2,0.2,0.001\r\n3,0.2,0.001\r\n4,0.2,0.001\r\n"
      "0.1,0.2\r\n0.2,0.2\r\n0,0,0,0\r\n");
  f.Load();
  EXPECT_EQ(f.model->FittingCount[1], 2);
  EXPECT_EQ(f.model->PieceCount[1], 4);
  EXPECT_EQ(f.model->PieceLength[1][4], 4.0f);
  EXPECT_EQ(f.model->FittingLossCoefficient[1][2], 0.2f);
}

TEST(SegmentLoaderTest, NoFittingsReadsTheTailRightAfterThePieces) {
  OneFile f("T,1\r\n0,1,1\r\n20,0.2,0.0001\r\n1,2,3,4\r\n");
  f.Load();
  EXPECT_EQ(f.model->InletElevation[1], 1.0f);
  EXPECT_EQ(f.model->OutletPressure[1], 4.0f);
  EXPECT_EQ(f.model->FittingDiameter[1][1], 0.0f);
}

TEST(SegmentLoaderTest, AQuotedTitleKeepsItsCommaAndAnUnquotedOneEndsThere) {
  OneFile quoted("\"Pump, outlet\",3\r\n0,1,1\r\n20,0.2,0.0001\r\n0,0,0,0\r\n");
  quoted.Load();
  EXPECT_EQ(quoted.Row(1), "Pump, outlet   3");
  // Unquoted, " outlet" becomes the title number (0) and every later field shifts by one.
  OneFile unquoted("Pump, outlet,3\r\n0,1,1\r\n20,0.2,0.0001\r\n0,0,0,0\r\n");
  EXPECT_THROW(unquoted.Load(), console::Error);
}

TEST(SegmentLoaderTest, LoadsEverySegmentInOrderWithOneEchoLineEach) {
  DriverFixture f;
  f.AddPlainSegments(100);
  LoadSegments(*f.model, f.files, &f.show);
  ASSERT_EQ(f.files.opened.size(), 100u);
  EXPECT_EQ(f.files.opened.front(), "trub1.bas");
  EXPECT_EQ(f.files.opened.back(), "trub100.bas");
  // 100 echo lines scrolled the screen: the last one stands on row 24, row 25 is empty.
  EXPECT_EQ(f.Row(24), "Segment 100    100");
  EXPECT_EQ(f.Row(25), "");
  EXPECT_EQ(f.console.screen().scroll_count(), 76u);
  EXPECT_EQ(f.model->PieceLength[100][1], 20.0f);
}

struct BadFile {
  const char* what;
  std::string contents;
  const char* message;  // part of the message that must be there
};

TEST(SegmentLoaderTest, RefusesFilesTheRunCannotUseNamingFileFieldAndValue) {
  const std::string ok_piece = "20,0.2,0.0001\r\n";
  const BadFile cases[] = {
      {"ends early", "T,1\r\n0,1,1\r\n20,0.2,0.0001\r\n0,0,0\r\n", "trub1.bas: поле 12"},
      {"six fittings", "T,1\r\n6,1,1\r\n" + ok_piece + "0,0,0,0\r\n",
       "trub1.bas: поле 3 (число местных сопротивлений): ожидалось целое число от 0 до 5, "
       "прочитано «6»"},
      {"six pieces", "T,1\r\n0,6,1\r\n" + ok_piece, "поле 4 (число участков трубы)"},
      {"no pieces", "T,1\r\n0,0,1\r\n0,0,0,0\r\n", "поле 4 (число участков трубы)"},
      {"reference piece 0", "T,1\r\n0,1,0\r\n" + ok_piece + "0,0,0,0\r\n",
       "поле 5 (номер расчётного участка): ожидалось целое число от 1 до 1, прочитано «0»"},
      {"reference piece 6", "T,1\r\n0,5,6\r\n", "поле 5 (номер расчётного участка)"},
      {"reference beyond the pieces", "T,1\r\n0,2,3\r\n", "от 1 до 2, прочитано «3»"},
      {"zero diameter", "T,1\r\n0,1,1\r\n20,0,0.0001\r\n0,0,0,0\r\n",
       "поле 7 (диаметр участка 1): значение не может быть равно нулю"},
      {"zero roughness", "T,1\r\n0,1,1\r\n20,0.2,0\r\n0,0,0,0\r\n",
       "поле 8 (шероховатость участка 1)"},
      {"zero fitting diameter", "T,1\r\n1,1,1\r\n" + ok_piece + "0.5,0\r\n0,0,0,0\r\n",
       "поле 10 (диаметр сопротивления 1)"},
      {"zero length", "T,1\r\n0,1,1\r\n0,0.2,0.0001\r\n0,0,0,0\r\n",
       "trub1.bas: поле 6 (длина участка 1): сумма длин участков равна нулю, прочитано «0»"},
      {"two pieces of zero length", "T,1\r\n0,2,1\r\n0,0.2,0.0001\r\n-0,0.2,0.0001\r\n0,0,0,0\r\n",
       "trub1.bas: поля 6, 9 (длина участка 1, длина участка 2): сумма длин участков равна нулю, "
       "прочитано «0», «-0»"},
      {"negative length", "T,1\r\n0,2,1\r\n" + ok_piece + "-5,0.2,0.0001\r\n0,0,0,0\r\n",
       "trub1.bas: поле 9 (длина участка 2): значение не может быть отрицательным, прочитано «-5»"},
      {"negative diameter", "T,1\r\n0,1,1\r\n20,-0.2,0.0001\r\n0,0,0,0\r\n",
       "поле 7 (диаметр участка 1): значение не может быть отрицательным, прочитано «-0.2»"},
      {"diameter &HFFFF, which reads as -1", "T,1\r\n0,1,1\r\n20,&HFFFF,0.0001\r\n0,0,0,0\r\n",
       "поле 7 (диаметр участка 1): значение не может быть отрицательным, прочитано «&HFFFF»"},
      {"negative roughness", "T,1\r\n0,1,1\r\n20,0.2,-1E-4\r\n0,0,0,0\r\n",
       "поле 8 (шероховатость участка 1): значение не может быть отрицательным"},
      {"negative fitting diameter", "T,1\r\n1,1,1\r\n" + ok_piece + "0.5,-0.2\r\n0,0,0,0\r\n",
       "поле 10 (диаметр сопротивления 1): значение не может быть отрицательным"},
      {"count of 40000", "T,1\r\n40000,1,1\r\n",
       "поле 3 (число местных сопротивлений): целое число вне диапазона -32768..32767, "
       "прочитано «40000»"},
      {"real beyond the float range", "T,1\r\n0,1,1\r\n1E39,0.2,0.0001\r\n0,0,0,0\r\n",
       "поле 6 (длина участка 1): число слишком велико, прочитано «1E39»"},
  };
  for (const BadFile& c : cases) {
    OneFile f(c.contents);
    try {
      f.Load();
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.what;
    }
    // A sixth piece or fitting is never stored.
    EXPECT_EQ(f.model->PieceLength[1][5], 0.0f) << c.what;
  }
}

TEST(SegmentLoaderTest, AMissingFileStopsTheLoadingThere) {
  DriverFixture f;
  f.AddPlainSegments(100);
  f.files.files.erase("trub57.bas");
  try {
    LoadSegments(*f.model, f.files);
    ADD_FAILURE() << "loaded";
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("trub57.bas: файл не найден"));
  }
  EXPECT_EQ(f.files.opened.size(), 57u);
}

TEST(SegmentLoaderTest, ControlBytesOfAValueAreShownAsGlyphsInTheMessage) {
  constexpr char kBytes[] = "T,1\r\n0,\x1B[31m9\x00\x07,1\r\n";
  OneFile f(std::string(kBytes, sizeof kBytes - 1));
  try {
    f.Load();
    ADD_FAILURE() << "loaded";
  } catch (const console::Error& error) {
    // The NUL, shown as a blank, does not cut the message short.
    EXPECT_THAT(error.what(), HasSubstr("прочитано «←[31m9 •»"));
  }
}

}  // namespace
}  // namespace driver
