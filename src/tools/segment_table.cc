// The pipeline table: segment files to CSV and back.
#include "tools/segment_table.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "console/cp866.h"
#include "console/error.h"
#include "console/file_system.h"
#include "driver/segment_coefficients.h"
#include "driver/segment_loader.h"
#include "textio/field_reader.h"
#include "textio/number_store.h"
#include "textio/number_syntax.h"
#include "tools/csv.h"
#include "tools/path.h"
#include "tools/shortest_number.h"

namespace tools {
namespace {

using pipesurge::Ext;
using pipesurge::kMaxPartsPerSegment;
using pipesurge::Model;

// Columns of the table.
constexpr int kSegmentColumn = 0;
constexpr int kTitleColumn = 1;
constexpr int kTitleNumberColumn = 2;
constexpr int kFittingCountColumn = 3;
constexpr int kPieceCountColumn = 4;
constexpr int kReferencePieceColumn = 5;
constexpr int PieceColumn(int k, int value) { return 6 + 3 * (k - 1) + value; }
constexpr int FittingColumn(int j, int value) { return 21 + 2 * (j - 1) + value; }
constexpr int kTailColumn = 31;
constexpr int kColumnCount = 35;

// Byte 0x1A ends a segment file wherever it stands.
constexpr char kEndOfFileMark = 0x1A;

class MapFiles final : public console::FileSource {
 public:
  explicit MapFiles(const std::map<std::string, std::string>& files) : files_(files) {}
  std::optional<std::string> ReadFile(const std::string& name) override {
    const auto found = files_.find(name);
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }

 private:
  const std::map<std::string, std::string>& files_;
};

std::string Join(const std::vector<std::string>& fields, const char* separator) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += separator;
    line += fields[i];
  }
  return line;
}

// An unquoted title would end at a comma or line end, and lose its leading blanks.
bool NeedsQuotes(std::string_view title) {
  return title.empty() || title.front() == ' ' ||
         title.find_first_of(",\r\n") != std::string_view::npos;
}

// Why a title cannot stand in a segment file, if it cannot.
std::optional<std::string> TitleProblem(std::string_view title) {
  if (title.size() > textio::FieldReader::kMaxFieldLength) {
    return "заголовок длиннее 255 байт: программа прочитает только первые 255";
  }
  if (title.find(kEndOfFileMark) != std::string_view::npos) {
    return "символ «→» (байт 0x1A) обрывает файл отрезка";
  }
  if (title.find('"') != std::string_view::npos && (NeedsQuotes(title) || title.front() == '"')) {
    return "двойная кавычка в заголовке, который начинается с кавычки или пробела либо содержит "
           "запятую или перевод строки: такой заголовок нельзя записать в файл отрезка";
  }
  return std::nullopt;
}

std::string TitleField(std::string_view title) {
  if (!NeedsQuotes(title)) return std::string(title);
  std::string field = "\"";
  field += title;
  field += '"';
  return field;
}

// The CP866 byte that a character of a table stands for: the byte whose glyph it is (the
// console's picture glyphs stand for the control bytes, as the program shows them), or a
// control character itself.
std::optional<uint8_t> Cp866Byte(char32_t code_point) {
  if (const std::optional<uint8_t> byte = console::Cp866FromCodePoint(code_point)) return byte;
  if (code_point > 0 && code_point < 0x20) return static_cast<uint8_t>(code_point);
  if (code_point == 0x7F) return 0x7F;
  static const std::map<char32_t, uint8_t> control_glyphs = [] {
    std::map<char32_t, uint8_t> glyphs;
    auto add = [&glyphs](uint8_t b) {
      const std::string_view s = console::Cp866Glyph(b);
      char32_t c = static_cast<unsigned char>(s[0]) & (s.size() == 2 ? 0x1F : 0x0F);
      for (size_t i = 1; i < s.size(); ++i) c = c << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
      glyphs[c] = b;
    };
    for (int b = 1; b < 0x20; ++b) add(static_cast<uint8_t>(b));
    add(0x7F);
    return glyphs;
  }();
  const auto found = control_glyphs.find(code_point);
  if (found != control_glyphs.end()) return found->second;
  return std::nullopt;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A row of the table with the file, row and column in every message.
class Row {
 public:
  Row(const CsvRecord& record, const std::string& file_name, char separator)
      : record_(record), file_name_(file_name), separator_(separator) {}

  std::string_view Text(int column) const {
    return static_cast<size_t>(column) < record_.cells.size()
               ? std::string_view(record_.cells[column])
               : std::string_view{};
  }

  [[noreturn]] void Fail(int column, const std::string& problem) const {
    std::string message = file_name_ + ": строка " + std::to_string(record_.row) + ", столбец " +
                          ColumnLetter(column);
    if (column < kColumnCount) message += " (" + CsvColumns()[column] + ")";
    message += ": " + problem;
    if (!Text(column).empty()) message += ", прочитано «" + std::string(Text(column)) + "»";
    throw console::Error(message);
  }

  // The whole cell is one decimal number of the program's syntax.
  Ext Number(int column) const {
    std::string_view cell = Text(column);
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    if (cell.empty()) Fail(column, "ячейка пуста, нужно число");
    std::string text(cell);
    if (separator_ == ';') {
      for (char& c : text) {
        if (c == ',') c = '.';
      }
    }
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    int digits = 0;
    bool nonzero = false;
    bool point = false;
    for (; i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
      if (text[i] == '.') {
        point = true;
      } else {
        ++digits;
        nonzero = nonzero || text[i] != '0';
      }
    }
    bool well_formed = digits > 0;
    if (well_formed && i < text.size() &&
        std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      const size_t exponent_start = i;
      while (i < text.size() && IsDigit(text[i])) ++i;
      well_formed = i > exponent_start;
    }
    if (!well_formed || i != text.size()) {
      if (text.find(',') != std::string::npos) {
        Fail(column, "не число: десятичная запятая (числа пишутся с точкой: 0.207)");
      }
      Fail(column, "не число");
    }
    if (digits > 18) Fail(column, "больше 18 цифр: программа прочитает 0");
    const Ext value = textio::ParseNumber(text);
    if (value == 0 && nonzero) Fail(column, "порядок числа вне диапазона: программа прочитает 0");
    return value;
  }

  int16_t Integer(int column) const {
    const Ext value = Number(column);
    if (value != std::nearbyint(value)) Fail(column, "ожидалось целое число");
    const std::optional<int16_t> integer = textio::StoreInteger(value);
    if (!integer) Fail(column, "целое число вне диапазона -32768..32767");
    return *integer;
  }

  int16_t Integer(int column, int lowest, int highest) const {
    const int16_t integer = Integer(column);
    if (integer < lowest || integer > highest) {
      Fail(column,
           "ожидалось целое число от " + std::to_string(lowest) + " до " + std::to_string(highest));
    }
    return integer;
  }

  float Real(int column) const {
    const std::optional<float> value = textio::StoreReal(Number(column));
    if (!value) Fail(column, "число слишком велико");
    return *value;
  }

  float NonZero(int column) const {
    const float value = Real(column);
    if (value == 0) Fail(column, "значение не может быть равно нулю");
    return value;
  }

  void ExpectEmpty(int column, const std::string& why) const {
    if (!Text(column).empty()) Fail(column, why);
  }

  // The title as CP866 bytes.
  std::string Title(int column) const {
    const std::string_view utf8 = Text(column);
    std::string bytes;
    for (size_t i = 0; i < utf8.size();) {
      const auto b0 = static_cast<unsigned char>(utf8[i]);
      const size_t length = b0 < 0x80             ? 1
                            : (b0 & 0xE0) == 0xC0 ? 2
                            : (b0 & 0xF0) == 0xE0 ? 3
                            : (b0 & 0xF8) == 0xF0 ? 4
                                                  : 0;
      if (length == 0 || i + length > utf8.size()) Fail(column, "текст не в кодировке UTF-8");
      char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(utf8[i + k]);
        if ((b & 0xC0) != 0x80) Fail(column, "текст не в кодировке UTF-8");
        c = c << 6 | (b & 0x3F);
      }
      const std::optional<uint8_t> byte = Cp866Byte(c);
      if (!byte) {
        Fail(column, "символ «" + std::string(utf8.substr(i, length)) + "» (позиция " +
                         std::to_string(bytes.size() + 1) +
                         ") не записывается в кодовой странице 866");
      }
      bytes += static_cast<char>(*byte);
      i += length;
    }
    if (const std::optional<std::string> problem = TitleProblem(bytes)) Fail(column, *problem);
    return bytes;
  }

  int row() const { return record_.row; }
  size_t size() const { return record_.cells.size(); }

 private:
  const CsvRecord& record_;
  const std::string& file_name_;
  char separator_;
};

std::string PieceName(int k) { return "участок " + std::to_string(k); }

void ReadRow(const Row& row, Pipeline& pipeline, int n) {
  Model& m = *pipeline.model;
  if (row.Integer(kSegmentColumn) != n) {
    row.Fail(kSegmentColumn, "ожидался номер отрезка " + std::to_string(n) +
                                 " (строки идут по порядку отрезков 1 … " +
                                 std::to_string(kSegments) + ")");
  }
  pipeline.titles[n] = row.Title(kTitleColumn);
  pipeline.title_numbers[n] = row.Integer(kTitleNumberColumn);
  m.FittingCount[n] = row.Integer(kFittingCountColumn, 0, kMaxPartsPerSegment);
  m.PieceCount[n] = row.Integer(kPieceCountColumn, 1, kMaxPartsPerSegment);
  m.ReferencePiece[n] = row.Integer(kReferencePieceColumn, 1, m.PieceCount[n]);
  for (int k = 1; k <= kMaxPartsPerSegment; ++k) {
    if (k > m.PieceCount[n]) {
      for (int v = 0; v < 3; ++v) {
        row.ExpectEmpty(PieceColumn(k, v), PieceName(k) + " заполнен, а число участков трубы " +
                                               std::to_string(m.PieceCount[n]));
      }
      continue;
    }
    m.PieceLength[n][k] = row.Real(PieceColumn(k, 0));
    m.PieceDiameter[n][k] = row.NonZero(PieceColumn(k, 1));
    m.PieceRoughness[n][k] = row.NonZero(PieceColumn(k, 2));
  }
  // The coefficients divide by the length of the segment.
  if (driver::TotalLength(m, n) == 0) {
    row.Fail(PieceColumn(m.PieceCount[n], 0), "сумма длин участков равна нулю");
  }
  for (int j = 1; j <= kMaxPartsPerSegment; ++j) {
    if (j > m.FittingCount[n]) {
      for (int v = 0; v < 2; ++v) {
        row.ExpectEmpty(FittingColumn(j, v), "сопротивление " + std::to_string(j) +
                                                 " заполнено, а число местных сопротивлений " +
                                                 std::to_string(m.FittingCount[n]));
      }
      continue;
    }
    m.FittingLossCoefficient[n][j] = row.Real(FittingColumn(j, 0));
    m.FittingDiameter[n][j] = row.NonZero(FittingColumn(j, 1));
  }
  m.InletElevation[n] = row.Real(kTailColumn);
  m.OutletElevation[n] = row.Real(kTailColumn + 1);
  m.InletPressure[n] = row.Real(kTailColumn + 2);
  m.OutletPressure[n] = row.Real(kTailColumn + 3);
  for (size_t column = kColumnCount; column < row.size(); ++column) {
    row.ExpectEmpty(static_cast<int>(column), "лишний столбец: в таблице 35 столбцов");
  }
}

void CheckHeader(const Row& header) {
  const std::vector<std::string>& columns = CsvColumns();
  for (int column = 0; column < kColumnCount; ++column) {
    if (header.Text(column) != columns[column]) {
      header.Fail(column, "ожидался заголовок столбца «" + columns[column] + "»");
    }
  }
  for (size_t column = kColumnCount; column < header.size(); ++column) {
    header.ExpectEmpty(static_cast<int>(column), "лишний столбец: в таблице 35 столбцов");
  }
}

}  // namespace

Pipeline::Pipeline() : model(std::make_unique<Model>()) { model->XRMAX = kSegments; }

const std::vector<std::string>& CsvColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names = {"segment",       "title",       "title_number",
                                      "fitting_count", "piece_count", "reference_piece"};
    for (int k = 1; k <= kMaxPartsPerSegment; ++k) {
      const std::string piece = "piece" + std::to_string(k);
      names.push_back(piece + "_length_m");
      names.push_back(piece + "_diameter_m");
      names.push_back(piece + "_roughness_m");
    }
    for (int j = 1; j <= kMaxPartsPerSegment; ++j) {
      const std::string fitting = "fitting" + std::to_string(j);
      names.push_back(fitting + "_loss_coefficient");
      names.push_back(fitting + "_diameter_m");
    }
    for (const char* tail :
         {"inlet_elevation_m", "outlet_elevation_m", "inlet_pressure_Pa", "outlet_pressure_Pa"}) {
      names.push_back(tail);
    }
    return names;
  }();
  return columns;
}

Pipeline LoadSegmentTexts(const std::map<std::string, std::string>& files) {
  Pipeline pipeline;
  MapFiles source(files);
  driver::LoadSegments(*pipeline.model, source);
  for (int n = 1; n <= kSegments; ++n) {
    const std::string name = driver::SegmentFileName(n);
    textio::FieldReader reader(name, files.at(name));
    pipeline.titles[n] = reader.ReadStringField();
    // The loader has checked the range.
    pipeline.title_numbers[n] = textio::StoreInteger(reader.ReadNumberField()).value_or(0);
  }
  return pipeline;
}

Pipeline ReadSegmentFolder(const std::string& folder) {
  std::map<std::string, std::string> files;
  console::DiskFiles disk;
  for (int n = 1; n <= kSegments; ++n) {
    const std::string name = driver::SegmentFileName(n);
    std::optional<std::string> contents = disk.ReadFile(JoinPath(folder, name));
    if (!contents) {
      throw console::Error(JoinPath(folder, name) +
                           ": файл не найден (в папке нужны файлы trub1.bas … trub" +
                           std::to_string(kSegments) + ".bas)");
    }
    files[name] = std::move(*contents);
  }
  try {
    return LoadSegmentTexts(files);
  } catch (const console::Error& error) {
    // The loader names the file without its folder.
    throw console::Error(JoinPath(folder, error.what()));
  }
}

std::string PipelineToCsv(const Pipeline& pipeline) {
  const Model& m = *pipeline.model;
  std::string csv = Join(CsvColumns(), ",") + "\n";
  for (int n = 1; n <= kSegments; ++n) {
    std::vector<std::string> cells = {std::to_string(n),
                                      CsvCell(console::Cp866ToUtf8(pipeline.titles[n])),
                                      std::to_string(pipeline.title_numbers[n]),
                                      std::to_string(m.FittingCount[n]),
                                      std::to_string(m.PieceCount[n]),
                                      std::to_string(m.ReferencePiece[n])};
    for (int k = 1; k <= kMaxPartsPerSegment; ++k) {
      const bool present = k <= m.PieceCount[n];
      cells.push_back(present ? ShortestText(m.PieceLength[n][k]) : "");
      cells.push_back(present ? ShortestText(m.PieceDiameter[n][k]) : "");
      cells.push_back(present ? ShortestText(m.PieceRoughness[n][k]) : "");
    }
    for (int j = 1; j <= kMaxPartsPerSegment; ++j) {
      const bool present = j <= m.FittingCount[n];
      cells.push_back(present ? ShortestText(m.FittingLossCoefficient[n][j]) : "");
      cells.push_back(present ? ShortestText(m.FittingDiameter[n][j]) : "");
    }
    for (float value :
         {m.InletElevation[n], m.OutletElevation[n], m.InletPressure[n], m.OutletPressure[n]}) {
      cells.push_back(ShortestText(value));
    }
    csv += Join(cells, ",") + "\n";
  }
  return csv;
}

Pipeline PipelineFromCsv(std::string_view text, const std::string& file_name) {
  // A spreadsheet set to decimal commas saves with semicolons; the header row tells which.
  const std::string_view first_line = text.substr(0, text.find('\n'));
  const char separator = first_line.find(';') != std::string_view::npos &&
                                 first_line.find(',') == std::string_view::npos
                             ? ';'
                             : ',';
  const std::vector<CsvRecord> records = ReadCsv(text, separator, file_name);
  Pipeline pipeline;
  int segment = 0;
  bool header_seen = false;
  for (const CsvRecord& record : records) {
    if (IsBlank(record)) continue;
    const Row row(record, file_name, separator);
    if (!header_seen) {
      CheckHeader(row);
      header_seen = true;
      continue;
    }
    if (++segment > kSegments) {
      row.Fail(kSegmentColumn,
               "лишняя строка: в трубопроводе " + std::to_string(kSegments) + " отрезков");
    }
    ReadRow(row, pipeline, segment);
  }
  if (!header_seen) throw console::Error(file_name + ": таблица пуста, нет даже строки заголовка");
  if (segment < kSegments) {
    throw console::Error(file_name + ": в таблице " + std::to_string(segment) +
                         " отрезков, нужно " + std::to_string(kSegments) + " (trub1.bas … trub" +
                         std::to_string(kSegments) + ".bas)");
  }
  return pipeline;
}

std::string SegmentFileText(const Pipeline& pipeline, int n) {
  const Model& m = *pipeline.model;
  const std::string& title = pipeline.titles[n];
  if (const std::optional<std::string> problem = TitleProblem(title)) {
    throw console::Error(driver::SegmentFileName(n) + ": " + *problem + ": «" +
                         console::Cp866ToUtf8(title) + "»");
  }
  std::vector<std::string> lines;
  lines.push_back(TitleField(title) + ", " + std::to_string(pipeline.title_numbers[n]));
  lines.push_back(Join({std::to_string(m.FittingCount[n]), std::to_string(m.PieceCount[n]),
                        std::to_string(m.ReferencePiece[n])},
                       ", "));
  for (int k = 1; k <= m.PieceCount[n]; ++k) {
    lines.push_back(Join({ShortestText(m.PieceLength[n][k]), ShortestText(m.PieceDiameter[n][k]),
                          ShortestText(m.PieceRoughness[n][k])},
                         ", "));
  }
  for (int j = 1; j <= m.FittingCount[n]; ++j) {
    lines.push_back(
        Join({ShortestText(m.FittingLossCoefficient[n][j]), ShortestText(m.FittingDiameter[n][j])},
             ", "));
  }
  lines.push_back(Join({ShortestText(m.InletElevation[n]), ShortestText(m.OutletElevation[n]),
                        ShortestText(m.InletPressure[n]), ShortestText(m.OutletPressure[n])},
                       ", "));
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void WriteSegmentFolder(const Pipeline& pipeline, const std::string& folder) {
  std::map<std::string, std::string> texts;
  for (int n = 1; n <= kSegments; ++n) {
    texts[driver::SegmentFileName(n)] = SegmentFileText(pipeline, n);
  }
  // What is written must be what the program will read: a difference is a fault of this tool,
  // and no file may be replaced because of it.
  bool same = false;
  try {
    same = SamePipeline(LoadSegmentTexts(texts), pipeline);
  } catch (const console::Error& error) {
    throw console::Error(std::string("внутренняя ошибка, файлы не записаны: ") + error.what());
  }
  if (!same) {
    throw console::Error("внутренняя ошибка, файлы не записаны: новые файлы читаются иначе");
  }

  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directory(folder, error);
    if (error) throw console::Error(folder + ": не удаётся создать папку: " + error.message());
  }
  std::vector<std::unique_ptr<console::ReplacementFile>> files;
  for (const auto& [name, text] : texts) {
    files.push_back(std::make_unique<console::ReplacementFile>(JoinPath(folder, name)));
    files.back()->Write(text);
  }
  for (const auto& file : files) file->Commit();
}

bool SamePipeline(const Pipeline& a, const Pipeline& b) {
  const Model& x = *a.model;
  const Model& y = *b.model;
  return a.titles == b.titles && a.title_numbers == b.title_numbers &&
         x.FittingCount == y.FittingCount && x.PieceCount == y.PieceCount &&
         x.ReferencePiece == y.ReferencePiece && x.PieceLength == y.PieceLength &&
         x.PieceDiameter == y.PieceDiameter && x.PieceRoughness == y.PieceRoughness &&
         x.FittingLossCoefficient == y.FittingLossCoefficient &&
         x.FittingDiameter == y.FittingDiameter && x.InletElevation == y.InletElevation &&
         x.OutletElevation == y.OutletElevation && x.InletPressure == y.InletPressure &&
         x.OutletPressure == y.OutletPressure;
}

}  // namespace tools
