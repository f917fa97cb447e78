// Reading the devices' table, and the sweep's handle on its columns.
#include "moc/device_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <type_traits>
#include <utility>

#include "console/error.h"
#include "console/message_catalog.h"
#include "moc/device_checks.h"
#include "moc/valve.h"
#include "textio/csv.h"
#include "textio/number_syntax.h"

namespace moc {
namespace {

using console::Localized;
using console::LocalizedFormat;
using textio::CsvRecord;

// In the order of DeviceKind and of DeviceParameters.
constexpr std::array<const char*, std::variant_size_v<DeviceParameters>> kKindNames = {
    "check_valve",  "pump",         "air_vessel", "surge_tank",
    "one_way_tank", "relief_valve", "air_valve",  "inline_valve"};

// The columns of every row, whatever its kind.
constexpr const char* kName = "name";
constexpr const char* kKind = "kind";
// Taken in metres as it stands: both the reading of a row and ApplyDeviceValue store it without
// ColumnUnitInSi, unlike the columns of a kind.
constexpr const char* kAt = "at_m";
constexpr const char* kNode = "node";
constexpr const char* kElement = "element";

constexpr const char* kNotANumber = console::Translatable("not a number");

// An empty list gives an empty string. The separator goes in only once something has been written,
// so two names give "a, b" with no comma at either end.
std::string Joined(std::span<const char* const> names) {
  std::string list;
  for (const char* name : names) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// Strips spaces and tabs only and copies nothing: the result points into the cell's own text and
// lasts no longer than it. A cell of nothing but blanks comes back empty, and so counts as not
// filled in.
std::string_view Trimmed(std::string_view cell) {
  while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
  while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t')) cell.remove_suffix(1);
  return cell;
}

// One record of a table (the devices' or a table file's) under its header, with the file, the
// row and the column in every message.
class Cells {
 public:
  // Keeps references to the record and the file name and a view of the header, so all three must
  // outlive the object. The view is fixed at construction: a Cells made while the header is still
  // empty knows no column names, even if the header is filled afterwards. That is why the readers
  // below make a new one for each record.
  Cells(const CsvRecord& record, std::span<const std::string> header, const std::string& file_name,
        char separator)
      : record_(record), header_(header), file_name_(file_name), separator_(separator) {}

  int row() const { return record_.row; }
  const std::string& file_name() const { return file_name_; }
  size_t size() const { return record_.cells.size(); }
  // A column past the end of the record reads as empty instead of failing. Short rows therefore
  // count as having empty last cells, and a column that the header lacks can be asked for by an
  // index equal to the header's size.
  std::string_view Text(size_t column) const {
    return column < record_.cells.size() ? Trimmed(record_.cells[column]) : std::string_view{};
  }
  bool Empty(size_t column) const { return Text(column).empty(); }

  // The column index counts from 0. The header's name is added in brackets when it is known; while
  // the header row itself is being read there is none, and the letter stands alone.
  std::string Where(size_t column) const {
    std::string where = LocalizedFormat("%s: row %d, column %s", file_name_.c_str(), record_.row,
                                        textio::ColumnLetter(static_cast<int>(column)).c_str());
    if (column < header_.size() && !header_[column].empty()) where += " (" + header_[column] + ")";
    return where;
  }

  // Always throws, and is marked so because callers rely on it: the cases in Number have no break
  // after it, and the code after a failed check takes the value as good.
  [[noreturn]] void Fail(size_t column, const std::string& problem) const {
    std::string message = Where(column) + ": " + problem;
    // An empty cell has nothing to quote, so the message then ends with the problem.
    if (!Empty(column)) {
      message += LocalizedFormat(", read %s", console::PrintableText(Quoted(Text(column))).c_str());
    }
    throw console::Error(message);
  }

  // The whole cell is one decimal number.
  double Number(size_t column) const {
    // The faults and the comma below are looked for in the text that SpreadsheetDecimal returns,
    // while Fail quotes the cell as written.
    const std::string text = textio::SpreadsheetDecimal(Text(column), separator_);
    if (text.empty()) Fail(column, Localized("the cell is empty, a number is needed"));
    const textio::WholeNumber number = textio::ReadWholeNumber(text);
    switch (number.fault) {
      case textio::NumberFault::kNone:
        break;
      case textio::NumberFault::kTooManyDigits:
        Fail(column, LocalizedFormat("more than %d digits", textio::kMaxNumberDigits));
      case textio::NumberFault::kOutOfRange:
        Fail(column, Localized("the exponent is out of range"));
      // Every other fault means the text is not a number. A comma still in it gets a message of
      // its own, since that tells the user what to change.
      default:
        if (text.find(',') != std::string::npos) {
          Fail(
              column,
              Localized("not a number: a decimal comma (numbers are written with a point: 0.207)"));
        }
        Fail(column, Localized(kNotANumber));
    }
    const double value = static_cast<double>(number.value);
    // A text can pass the syntax check and still give no finite double after the cast. Stopping it
    // here means that range checks further on need not think of infinities.
    if (!std::isfinite(value)) Fail(column, Localized("the exponent is out of range"));
    return value;
  }

 private:
  const CsvRecord& record_;
  std::span<const std::string> header_;
  const std::string& file_name_;
  char separator_;
};

// A table file named in a cell: its header one of `headers` (two columns each), then rows of
// two numbers, the first rising; the values in SI by their columns' units.
struct TableFile {
  // An index into the `headers` given to ReadTableFile. It matters where a cell accepts more than
  // one kind of table, as characteristic_table does; with a single header it is always 0.
  int header = 0;  // which of the headers
  Table table;
};

// `cell` and `column` are the place in the devices' table that names the file. The first record
// that is not blank must be the header, each later one a point. The result has at least one point,
// with x strictly rising.
TableFile ReadTableFile(const Cells& cell, size_t column, const TableFileReader& files,
                        std::span<const std::array<const char*, 2>> headers) {
  const std::string name(cell.Text(column));
  std::optional<std::string> text;
  // The reader may be an empty std::function, as it is by default in ReadDeviceTable, and calling
  // that would throw. Without a reader, any file name is refused as not found.
  if (files) text = files(name);
  if (!text) cell.Fail(column, Localized("no such table file"));
  std::vector<std::string> expected;
  for (const auto& header : headers) expected.push_back(std::string(header[0]) + ',' + header[1]);
  const char separator = textio::SpreadsheetSeparator(*text);
  // Starts only after the file has been found: the refusal above already carries the cell's place,
  // and the catch below would put it in front a second time.
  try {
    const std::vector<CsvRecord> records = textio::ReadCsv(*text, separator, name);
    TableFile file;
    std::vector<std::string> header;
    for (const CsvRecord& record : records) {
      if (textio::IsBlank(record)) continue;
      const Cells row(record, header, name, separator);
      // An empty header means that it is still to come. A record that is not blank has at least
      // one cell, so this branch runs once.
      if (header.empty()) {
        for (size_t k = 0; k < row.size(); ++k) header.emplace_back(row.Text(k));
        // Both names must match exactly and in order, after trimming. The header must have just
        // two cells, so a trailing separator, which makes an empty third one, is refused here,
        // though the rows below may have empty cells past the second.
        const auto found = std::find_if(headers.begin(), headers.end(), [&](const auto& columns) {
          return header.size() == 2 && header[0] == columns[0] && header[1] == columns[1];
        });
        if (found == headers.end()) {
          std::string list;
          for (const std::string& one : expected) list += (list.empty() ? "" : ", ") + Quoted(one);
          throw console::Error(LocalizedFormat("%s: row %d: the header must be %s", name.c_str(),
                                               row.row(), list.c_str()));
        }
        file.header = static_cast<int>(found - headers.begin());
        continue;
      }
      for (size_t k = 2; k < row.size(); ++k) {
        if (!row.Empty(k)) row.Fail(k, Localized("a cell beyond the header's columns"));
      }
      // The factor comes from the column's name in the file's own header, so two accepted headers
      // can bring different units for the same cell.
      const double x = row.Number(0) * ColumnUnitInSi(header[0]);
      const double y = row.Number(1) * ColumnUnitInSi(header[1]);
      // Equal values are refused as well as falling ones: x of 0, 0.1, 0.1 fails at the third row.
      // The first row has nothing to be compared with.
      if (!file.table.x.empty() && !(x > file.table.x.back())) {
        row.Fail(0, Localized("the value must be greater than the row before's"));
      }
      file.table.x.push_back(x);
      file.table.y.push_back(y);
    }
    // Reached both by a file with only a header and by one with no records at all.
    if (file.table.empty()) {
      throw console::Error(LocalizedFormat("%s: the table has no rows", name.c_str()));
    }
    return file;
  } catch (const console::Error& error) {
    // Puts the place of the naming cell before the place inside the file, so the user sees both,
    // as in "devices.csv: row 4, column F (curve_table): pump.csv: row 3, column A (q_m3_s): …".
    throw console::Error(cell.Where(column) + ": " + error.what());
  }
}

// A number column of a kind: the value it sets, in SI.
template <class P>
struct NumberColumn {
  // The order of these entries in a kind's list is the order in which messages and
  // SweepableDeviceValues show the columns.
  const char* name;
  // The value has been multiplied by ColumnUnitInSi before the call, so a setter must not convert
  // again. A plain function pointer is enough because the lambdas capture nothing, and it lets the
  // lists be constexpr.
  void (*set)(P&, double);
};

// A column of text: a table file's name, or yes and no.
struct TextCell {
  // References only: the object is made for one call of a setter, which must take what it needs
  // and not keep it.
  const Cells& cells;
  size_t column;
  const TableFileReader& files;

  std::string_view text() const { return cells.Text(column); }
  [[noreturn]] void Fail(const std::string& problem) const { cells.Fail(column, problem); }
};

// Handled after the number columns and with no unit factor. SweepableColumns does not look at
// these, so a sweep cannot vary them.
template <class P>
struct TextColumn {
  const char* name;
  void (*set)(P&, const TextCell&);
};

// What a kind's row holds besides name, kind and where: its columns, and the check of its
// element.
template <class P>
struct KindColumns;

template <>
struct KindColumns<CheckValveParameters> {
  using P = CheckValveParameters;
  static constexpr NumberColumn<P> kNumbers[] = {
      {"diameter_m", [](P& p, double v) { p.diameter_m = v; }},
      {"open_loss", [](P& p, double v) { p.open_loss = v; }},
      {"closing_time_s", [](P& p, double v) { p.closing_time_s = v; }},
  };
  // A function and not an array like kNumbers, because C++ has no arrays of zero length. An empty
  // span lets the loops over a kind's columns compile for kinds without text.
  static std::span<const TextColumn<P>> Texts() { return {}; }
  static void Check(const P& p) { CheckCheckValve(p); }
};

// A pump's curve given by its three points.
Table& CurvePoints(PumpParameters& p) {
  // Whichever point column comes first makes room for all three points; the later ones find the
  // size right and change one number each, so the columns may stand in any order. If h2_m comes
  // first with 40, the curve is x {0, 0, 0}, y {0, 40, 0} until the others arrive. Zeros left by a
  // missing cell are caught by CheckCurveCells.
  if (p.curve.x.size() != 3) p.curve = {{0, 0, 0}, {0, 0, 0}};
  return p.curve;
}

// Flow and head alternate: entry 2i is x of point i, entry 2i + 1 its y. The setters below,
// CheckCurveCells and SweepableColumns all use this list, so a change here must keep that pairing.
constexpr std::array<const char*, 6> kCurvePoints = {"q1_m3_s", "h1_m",    "q2_m3_s",
                                                     "h2_m",    "q3_m3_s", "h3_m"};
constexpr const char* kCurveTable = "curve_table";

template <>
struct KindColumns<PumpParameters> {
  using P = PumpParameters;
  static constexpr NumberColumn<P> kNumbers[] = {
      {kCurvePoints[0], [](P& p, double v) { CurvePoints(p).x[0] = v; }},
      {kCurvePoints[1], [](P& p, double v) { CurvePoints(p).y[0] = v; }},
      {kCurvePoints[2], [](P& p, double v) { CurvePoints(p).x[1] = v; }},
      {kCurvePoints[3], [](P& p, double v) { CurvePoints(p).y[1] = v; }},
      {kCurvePoints[4], [](P& p, double v) { CurvePoints(p).x[2] = v; }},
      {kCurvePoints[5], [](P& p, double v) { CurvePoints(p).y[2] = v; }},
      {"rated_flow_m3_s", [](P& p, double v) { p.rated_flow_m3s = v; }},
      {"rated_speed_rpm", [](P& p, double v) { p.rated_speed_rpm = v; }},
      {"rated_efficiency", [](P& p, double v) { p.rated_efficiency = v; }},
      {"inertia_kgm2", [](P& p, double v) { p.inertia_kgm2 = v; }},
      {"trip_s", [](P& p, double v) { p.trip_s = v; }},
      {"suction_head_m", [](P& p, double v) { p.suction_head_m = v; }},
      {"specific_speed", [](P& p, double v) { p.specific_speed = v; }},
  };
  static std::span<const TextColumn<P>> Texts() {
    static constexpr std::array<const char*, 2> kCurve[] = {{"q_m3_s", "h_m"}};
    static constexpr std::array<const char*, 2> kSpeed[] = {{"t_s", "speed_rpm"}};
    // Static, like the headers above, because the span returned points into it after the function
    // has ended.
    static constexpr TextColumn<P> kTexts[] = {
        {kCurveTable,
         [](P& p, const TextCell& c) {
           p.curve = ReadTableFile(c.cells, c.column, c.files, kCurve).table;
         }},
        {"speed_table",
         [](P& p, const TextCell& c) {
           p.speed = ReadTableFile(c.cells, c.column, c.files, kSpeed).table;
         }},
        {"check_valve",
         [](P& p, const TextCell& c) {
           // Only the lower-case words are accepted. Anything else is refused instead of being
           // read as no, so a typing error cannot silently remove the valve.
           if (c.text() != "yes" && c.text() != "no") c.Fail(Localized("expected yes or no"));
           p.check_valve = c.text() == "yes";
         }},
        {"suter_set",
         [](P& p, const TextCell& c) {
           // The lookup serves only to refuse an unknown name while the cell's place is still at
           // hand; what is stored is the name.
           if (!FindSuterSet(c.text())) {
             c.Fail(LocalizedFormat("expected one of %s", SuterSetNames().c_str()));
           }
           p.suter_set = c.text();
         }},
    };
    return kTexts;
  }
  static void Check(const P& p) { CheckPump(p); }
};

template <>
struct KindColumns<AirVesselParameters> {
  using P = AirVesselParameters;
  // The two columns in kPa fill fields in Pa, which is right only because the value is in SI by
  // the time it gets here: 250 in gas_pressure_kPa arrives as 250000.
  static constexpr NumberColumn<P> kNumbers[] = {
      {"gas_volume_m3", [](P& p, double v) { p.gas_volume_m3 = v; }},
      {"gas_pressure_kPa", [](P& p, double v) { p.gas_pressure_pa = v; }},
      {"polytropic", [](P& p, double v) { p.polytropic = v; }},
      {"inflow_loss", [](P& p, double v) { p.inflow_loss = v; }},
      {"outflow_loss", [](P& p, double v) { p.outflow_loss = v; }},
      {"connection_diameter_m", [](P& p, double v) { p.connection_diameter_m = v; }},
      {"area_m2", [](P& p, double v) { p.area_m2 = v; }},
      {"level_m", [](P& p, double v) { p.level_m = v; }},
      {"lowest_level_m", [](P& p, double v) { p.lowest_level_m = v; }},
      {"highest_level_m", [](P& p, double v) { p.highest_level_m = v; }},
      {"atmosphere_kPa", [](P& p, double v) { p.atmosphere_pa = v; }},
  };
  static std::span<const TextColumn<P>> Texts() { return {}; }
  static void Check(const P& p) { CheckAirVessel(p); }
};

template <>
struct KindColumns<SurgeTankParameters> {
  using P = SurgeTankParameters;
  // Some names, such as area_m2 and level_m, belong to other kinds too. FindNumber searches the
  // list of the row's own kind, so the same heading reaches the field of whichever element the row
  // describes.
  static constexpr NumberColumn<P> kNumbers[] = {
      {"area_m2", [](P& p, double v) { p.area_m2 = v; }},
      {"throttle_loss", [](P& p, double v) { p.throttle_loss = v; }},
      {"connection_diameter_m", [](P& p, double v) { p.connection_diameter_m = v; }},
      {"level_m", [](P& p, double v) { p.level_m = v; }},
      {"overflow_m", [](P& p, double v) { p.overflow_m = v; }},
      {"bottom_m", [](P& p, double v) { p.bottom_m = v; }},
  };
  static std::span<const TextColumn<P>> Texts() { return {}; }
  static void Check(const P& p) { CheckSurgeTank(p); }
};

template <>
struct KindColumns<OneWayTankParameters> {
  using P = OneWayTankParameters;
  // There is no overflow_m here. The header may still have that column for the surge tanks' sake,
  // but a one-way tank's row must leave it empty or be refused.
  static constexpr NumberColumn<P> kNumbers[] = {
      {"area_m2", [](P& p, double v) { p.area_m2 = v; }},
      {"throttle_loss", [](P& p, double v) { p.throttle_loss = v; }},
      {"connection_diameter_m", [](P& p, double v) { p.connection_diameter_m = v; }},
      {"level_m", [](P& p, double v) { p.level_m = v; }},
      {"bottom_m", [](P& p, double v) { p.bottom_m = v; }},
  };
  static std::span<const TextColumn<P>> Texts() { return {}; }
  static void Check(const P& p) { CheckOneWayTank(p); }
};

template <>
struct KindColumns<ReliefValveParameters> {
  using P = ReliefValveParameters;
  static constexpr NumberColumn<P> kNumbers[] = {
      {"set_pressure_kPa", [](P& p, double v) { p.set_pressure_pa = v; }},
      {"accumulation_kPa", [](P& p, double v) { p.accumulation_pa = v; }},
      {"kv_m3_h", [](P& p, double v) { p.kv = v; }},
      {"opening_time_s", [](P& p, double v) { p.opening_time_s = v; }},
      {"closing_time_s", [](P& p, double v) { p.closing_time_s = v; }},
  };
  static std::span<const TextColumn<P>> Texts() { return {}; }
  static void Check(const P& p) { CheckReliefValve(p); }
};

template <>
struct KindColumns<AirValveParameters> {
  using P = AirValveParameters;
  static constexpr NumberColumn<P> kNumbers[] = {
      {"inflow_diameter_m", [](P& p, double v) { p.inflow_diameter_m = v; }},
      {"outflow_diameter_m", [](P& p, double v) { p.outflow_diameter_m = v; }},
      {"discharge_coefficient", [](P& p, double v) { p.discharge_coefficient = v; }},
      {"atmosphere_kPa", [](P& p, double v) { p.atmosphere_pa = v; }},
      {"air_temperature_K", [](P& p, double v) { p.air_temperature_k = v; }},
  };
  static std::span<const TextColumn<P>> Texts() { return {}; }
  static void Check(const P& p) { CheckAirValve(p); }
};

template <>
struct KindColumns<InlineValveParameters> {
  using P = InlineValveParameters;
  // These write into two separate parts of the parameters, the movement in `opening` and the loss
  // law in `characteristic`. A row without final_opening keeps the 1 that DefaultParameters puts
  // there.
  static constexpr NumberColumn<P> kNumbers[] = {
      {"diameter_m", [](P& p, double v) { p.characteristic.diameter = v; }},
      {"open_loss", [](P& p, double v) { p.characteristic.open_loss = v; }},
      {"start_s", [](P& p, double v) { p.opening.start = v; }},
      {"stroke_s", [](P& p, double v) { p.opening.stroke = v; }},
      {"final_opening", [](P& p, double v) { p.opening.final_opening = v; }},
      {"closure_shape", [](P& p, double v) { p.opening.shape = v; }},
  };
  static std::span<const TextColumn<P>> Texts() {
    static constexpr std::array<const char*, 2> kOpening[] = {{"t_s", "opening"}};
    // In the order of the forms after kOpenLoss.
    static constexpr std::array<const char*, 2> kCharacteristic[] = {{"opening", "loss"},
                                                                     {"opening", "kv_m3_h"}};
    static constexpr TextColumn<P> kTexts[] = {
        {"opening_table",
         [](P& p, const TextCell& c) {
           p.opening.table = ReadTableFile(c.cells, c.column, c.files, kOpening).table;
         }},
        {"characteristic_table",
         [](P& p, const TextCell& c) {
           const TableFile file = ReadTableFile(c.cells, c.column, c.files, kCharacteristic);
           // The header found in the file decides how its second column is understood:
           // "opening,loss" is index 0 and gives the loss table, "opening,kv_m3_h" is index 1 and
           // gives the Kv table. Reordering kCharacteristic would swap the two.
           p.characteristic.form = file.header == 0 ? ValveCharacteristic::Form::kLossTable
                                                    : ValveCharacteristic::Form::kKvTable;
           p.characteristic.table = file.table;
         }},
    };
    return kTexts;
  }
  // The valve's own checks are where it is made.
  static void Check(const P& p) { Valve(p.opening, p.characteristic, std::nullopt); }
};

// Null when the kind has no such number column, which the row reader takes as a cue to try the
// text columns. The pointer is into a static list and stays good.
template <class P>
const NumberColumn<P>* FindNumber(std::string_view name) {
  for (const NumberColumn<P>& column : KindColumns<P>::kNumbers) {
    if (name == column.name) return &column;
  }
  return nullptr;
}

template <class P>
const TextColumn<P>* FindText(std::string_view name) {
  for (const TextColumn<P>& column : KindColumns<P>::Texts()) {
    if (name == column.name) return &column;
  }
  return nullptr;
}

// The parameters of a kind, each at its default.
template <size_t I = 0>
DeviceParameters DefaultParameters(size_t kind) {
  if constexpr (I + 1 < std::variant_size_v<DeviceParameters>) {
    if (kind != I) return DefaultParameters<I + 1>(kind);
  }
  DeviceParameters parameters(std::in_place_index<I>);
  // A valve in line stays open unless its row says how it moves.
  if constexpr (std::is_same_v<std::variant_alternative_t<I, DeviceParameters>,
                               InlineValveParameters>) {
    std::get<I>(parameters).opening.final_opening = 1;
  }
  return parameters;
}

// Every column some kind has, for the refusal of one that none has.
std::vector<const char*> AllColumns() {
  // The shared columns come first, then each kind's in the order of kKindNames. A name that
  // several kinds have is listed once, where it first appears.
  std::vector<const char*> names = {kName, kKind, kAt, kNode, kElement};
  auto add = [&](const char* name) {
    if (std::find_if(names.begin(), names.end(), [&](const char* known) {
          // Compared as text: two equal literals need not have the same address.
          return std::string_view(known) == name;
        }) == names.end()) {
      names.push_back(name);
    }
  };
  for (size_t kind = 0; kind < kKindNames.size(); ++kind) {
    std::visit(
        [&](const auto& p) {
          using P = std::decay_t<decltype(p)>;
          for (const NumberColumn<P>& column : KindColumns<P>::kNumbers) add(column.name);
          for (const TextColumn<P>& column : KindColumns<P>::Texts()) add(column.name);
        },
        DefaultParameters(kind));
  }
  return names;
}

// Plain ASCII ranges, so the answer does not depend on the locale. Since a dot is refused,
// ApplyDeviceValue can split "device.column" at the first dot without doubt.
bool IsIdentifier(std::string_view name) {
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The check of the device's element, its refusal naming the file, the row and the device.
void CheckDevice(const Device& device, const std::string& file_name) {
  try {
    std::visit([](const auto& p) { KindColumns<std::decay_t<decltype(p)>>::Check(p); },
               device.parameters);
  } catch (const console::Error& error) {
    throw console::Error(LocalizedFormat("%s: row %d (%s): %s", file_name.c_str(), device.row,
                                         device.name.c_str(), error.what()));
  }
}

// A pump's curve is its three points or a table, never both and never in part.
void CheckCurveCells(const Device& device, const Cells& cells, std::span<const std::string> header,
                     const std::string& file_name) {
  // Works because `cells` holds only the cells that were filled in, so being present means being
  // given.
  const bool table = device.cells.contains(kCurveTable);
  for (const char* point : kCurvePoints) {
    if (table && device.cells.contains(point)) {
      // The name is a key of device.cells, and those keys come from the header, so the search
      // always succeeds.
      const size_t column =
          static_cast<size_t>(std::find(header.begin(), header.end(), point) - header.begin());
      cells.Fail(column,
                 LocalizedFormat("the curve is given by %s: leave its points empty", kCurveTable));
    }
    if (!table && !device.cells.contains(point)) {
      throw console::Error(LocalizedFormat(
          "%s: row %d (%s): the pump's curve needs its three points %s or a %s; %s is empty",
          file_name.c_str(), device.row, device.name.c_str(), Joined(kCurvePoints).c_str(),
          kCurveTable, point));
    }
  }
}

// The result lines up with the cells: entry k heads column k of every row. Each name is known and
// appears once, and name and kind are among them. The columns for the place are not demanded here,
// because which of them is needed depends on the row.
std::vector<std::string> ReadHeader(const Cells& cells) {
  std::vector<std::string> header;
  const std::vector<const char*> known = AllColumns();
  for (size_t k = 0; k < cells.size(); ++k) {
    const std::string_view name = cells.Text(k);
    if (name.empty()) {
      // Trailing separators leave empty cells that head nothing; a gap between columns heads one.
      bool more = false;
      // "name,kind,," stops at the third cell and gives a header of two columns, while
      // "name,,kind" fails at the second, as something still follows it.
      for (size_t j = k + 1; j < cells.size(); ++j) more = more || !cells.Empty(j);
      if (!more) break;
      cells.Fail(k, Localized("a column without a name"));
    }
    if (std::find_if(known.begin(), known.end(),
                     [&](const char* column) { return name == column; }) == known.end()) {
      cells.Fail(k,
                 LocalizedFormat("an unknown column; the columns are %s", Joined(known).c_str()));
    }
    // A repeated column must be refused: a device's cells are kept by column name, and lookups
    // find the first column of a name, so one of the two values would be lost.
    const auto earlier = std::find(header.begin(), header.end(), name);
    if (earlier != header.end()) {
      cells.Fail(k, LocalizedFormat(
                        "the column is there already, column %s",
                        textio::ColumnLetter(static_cast<int>(earlier - header.begin())).c_str()));
    }
    header.emplace_back(name);
  }
  for (const char* needed : {kName, kKind}) {
    if (std::find(header.begin(), header.end(), needed) == header.end()) {
      throw console::Error(LocalizedFormat("%s: row %d: the header has no column %s",
                                           cells.file_name().c_str(), cells.row(), needed));
    }
  }
  return header;
}

}  // namespace

// The enumerator is used as an index without a check, so DeviceKind, DeviceParameters and
// kKindNames must change together.
const char* KindName(DeviceKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

// The first fault ends the reading by an exception, so the caller gets a whole table or none. In
// each row the name and the kind are settled first, as later messages and the choice of columns
// depend on them.
DeviceTable ReadDeviceTable(std::string_view text, const std::string& file_name,
                            const TableFileReader& table_files) {
  const char separator = textio::SpreadsheetSeparator(text);
  const std::vector<CsvRecord> records = textio::ReadCsv(text, separator, file_name);
  DeviceTable table;
  table.file_name = file_name;
  std::vector<std::string> header;
  bool header_seen = false;
  for (const CsvRecord& record : records) {
    // Skipping a blank record does not shift the numbers in messages, since each record carries
    // its own row.
    if (textio::IsBlank(record)) continue;
    const Cells cells(record, header, file_name, separator);
    if (!header_seen) {
      header = ReadHeader(cells);
      header_seen = true;
      continue;
    }
    // Also makes the lookup below dependable: once this has passed, the cell at header.size() is
    // certain to be empty or absent.
    for (size_t k = header.size(); k < cells.size(); ++k) {
      if (!cells.Empty(k)) cells.Fail(k, Localized("a cell beyond the header's columns"));
    }
    // For a column that the header lacks, this gives header.size(), which then reads as an empty
    // cell. A table may thus leave out node or element altogether.
    auto column_of = [&](const char* name) {
      return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    Device device;
    device.row = cells.row();
    // Kept in the units and the spelling of the row, trimmed but not converted. CheckCurveCells
    // and SweepableColumns later ask this map which way a pump's curve was given.
    for (size_t k = 0; k < header.size(); ++k) {
      if (!cells.Empty(k)) device.cells[header[k]] = std::string(cells.Text(k));
    }

    const size_t name_column = column_of(kName);
    device.name = std::string(cells.Text(name_column));
    if (device.name.empty()) cells.Fail(name_column, Localized("a device needs a name"));
    if (!IsIdentifier(device.name)) {
      cells.Fail(name_column,
                 Localized("a name is letters, digits and _, and starts with no digit"));
    }
    // The comparison minds case, so pump1 and Pump1 are two devices. Names must be unique because
    // a sweep finds its device by name alone.
    for (const Device& earlier : table.devices) {
      if (earlier.name == device.name) {
        cells.Fail(name_column, LocalizedFormat("the name is taken by row %d", earlier.row));
      }
    }

    const size_t kind_column = column_of(kKind);
    const auto kind = std::find(kKindNames.begin(), kKindNames.end(), cells.Text(kind_column));
    if (kind == kKindNames.end()) {
      cells.Fail(kind_column,
                 LocalizedFormat("an unknown kind; the kinds are %s", Joined(kKindNames).c_str()));
    }
    // Must come before the columns are read: the alternative chosen here decides which columns the
    // row may fill, and cells left empty keep these defaults.
    device.parameters = DefaultParameters(static_cast<size_t>(kind - kKindNames.begin()));

    const size_t at_column = column_of(kAt), node_column = column_of(kNode),
                 element_column = column_of(kElement);
    // Of the pairs only at_m with element is allowed; node stands alone, and at least one of the
    // three is needed.
    const bool at = !cells.Empty(at_column), node = !cells.Empty(node_column),
               element = !cells.Empty(element_column);
    if (at && node) {
      cells.Fail(node_column,
                 LocalizedFormat("%s is given too: a device sits at one of them", kAt));
    }
    // A network's pipe takes its device at a distance from its start: element and at_m together.
    if (element && node) {
      cells.Fail(element_column,
                 LocalizedFormat("%s is given too: a device sits at one of them", kNode));
    }
    if (!at && !node && !element) {
      throw console::Error(LocalizedFormat(
          "%s: row %d (%s): where it sits is empty: give %s or %s, on a network %s",
          file_name.c_str(), device.row, device.name.c_str(), kAt, kNode, kElement));
    }
    if (element) device.element = std::string(cells.Text(element_column));
    if (at) {
      device.at_m = cells.Number(at_column);
      // Zero, the inlet itself, is allowed.
      if (*device.at_m < 0) cells.Fail(at_column, Localized("a chainage must not be negative"));
    } else if (node) {
      const double number = cells.Number(node_column);
      // The upper bound keeps the cast to int below in range, as 1e9 is under 2147483647. A cell
      // of 3.0 passes and becomes 3, while 2.5 differs from its rounded value and is refused.
      if (!(number >= 1 && number <= 1e9 && number == std::nearbyint(number))) {
        cells.Fail(node_column, Localized("a node is a whole number from 1"));
      }
      device.node = static_cast<int>(number);
    }

    std::visit(
        [&](auto& p) {
          using P = std::decay_t<decltype(p)>;
          for (size_t k = 0; k < header.size(); ++k) {
            const std::string& column = header[k];
            // The shared columns have been dealt with above, and an empty cell means the default
            // and not zero.
            if (cells.Empty(k) || column == kName || column == kKind || column == kAt ||
                column == kNode || column == kElement) {
              continue;
            }
            // ReadHeader has let through only columns that some kind has, so a name found in
            // neither list belongs to another kind, and the message can say so.
            if (const NumberColumn<P>* number = FindNumber<P>(column)) {
              number->set(p, cells.Number(k) * ColumnUnitInSi(column));
            } else if (const TextColumn<P>* text = FindText<P>(column)) {
              text->set(p, TextCell{cells, k, table_files});
            } else {
              cells.Fail(k, LocalizedFormat("the kind %s has no such column: leave it empty",
                                            KindName(device.kind())));
            }
          }
        },
        device.parameters);
    // Comes before the element's own check, so that a point left out is reported as an empty cell
    // and not as a fault in a curve with zeros in it. It needs the cells map, not the parameters,
    // since the setters have already filled the gaps.
    if (device.kind() == DeviceKind::kPump) CheckCurveCells(device, cells, header, file_name);
    CheckDevice(device, file_name);
    table.devices.push_back(std::move(device));
  }
  // A table with a header and no rows is accepted and gives no devices; only one without any
  // record that is not blank ends here.
  if (!header_seen) {
    throw console::Error(
        LocalizedFormat("%s: the table is empty, not even a header row", file_name.c_str()));
  }
  return table;
}

namespace {

// The columns of a device that a sweep may set.
std::vector<std::string> SweepableColumns(const Device& device) {
  std::vector<std::string> columns;
  if (device.at_m) columns.emplace_back(kAt);
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        // All number columns of the kind are offered, also those that the row left empty or the
        // header lacks: a sweep may vary a value that stands at its default.
        for (const NumberColumn<P>& column : KindColumns<P>::kNumbers) {
          const bool point =
              std::find_if(kCurvePoints.begin(), kCurvePoints.end(), [&](const char* name) {
                return std::string_view(name) == column.name;
              }) != kCurvePoints.end();
          // With the curve from a table, a point's setter would overwrite one of its values or
          // replace the whole curve, so the points are not offered.
          if (point && device.cells.contains(kCurveTable)) continue;
          columns.emplace_back(column.name);
        }
      },
      device.parameters);
  return columns;
}

// Without a format, std::to_chars writes the fewest digits that read back as the same double, so
// 0.1 stays "0.1". That takes at most 24 characters, so the buffer suffices. It writes no ending
// zero, hence the length from result.ptr.
std::string ShortestText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

void ApplyDeviceValue(DeviceTable& table, std::string_view name, double value) {
  // Without a dot the whole name is taken as the device and the column is empty, which the search
  // among the columns then refuses.
  const size_t dot = name.find('.');
  const std::string device_name(name.substr(0, dot));
  const std::string column(dot == std::string_view::npos ? "" : name.substr(dot + 1));
  auto device = std::find_if(table.devices.begin(), table.devices.end(),
                             [&](const Device& d) { return d.name == device_name; });
  if (device == table.devices.end()) {
    std::string names;
    for (const Device& d : table.devices) names += (names.empty() ? "" : ", ") + d.name;
    throw console::Error(LocalizedFormat(
        "%s: no device of %s is named %s (the devices are %s)", std::string(name).c_str(),
        table.file_name.c_str(), Quoted(device_name).c_str(), names.empty() ? "—" : names.c_str()));
  }
  // The same list that SweepableDeviceValues gives out. Passing this test is also what guarantees
  // that FindNumber further down returns a column and not null.
  const std::vector<std::string> columns = SweepableColumns(*device);
  if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
    std::string list;
    for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + c;
    throw console::Error(LocalizedFormat(
        "%s: %s (%s) has no column %s to vary; it has %s", std::string(name).c_str(),
        device->name.c_str(), KindName(device->kind()), Quoted(column).c_str(), list.c_str()));
  }
  const std::string shown = ShortestText(value);
  // Written as a negation so that a NaN is refused too. The check is needed here because at_m is
  // no part of the parameters that CheckDevice looks at.
  if (column == kAt && !(value >= 0)) {
    throw console::Error(LocalizedFormat("%s = %s: a chainage must not be negative",
                                         std::string(name).c_str(), shown.c_str()));
  }
  // The device as it would be, so that a refused value leaves the table as it was.
  Device changed = *device;
  if (column == kAt) {
    changed.at_m = value;
  } else {
    std::visit(
        [&](auto& p) {
          using P = std::decay_t<decltype(p)>;
          // Converted by the same factor as a cell of the table, so a swept 250 means the same as
          // 250 written in the row.
          FindNumber<P>(column)->set(p, value * ColumnUnitInSi(column));
        },
        changed.parameters);
  }
  // Recorded in the column's unit, like the other cells, and added if the row had left it empty.
  changed.cells[column] = shown;
  try {
    // Checks the whole device, so a value that is good alone but does not fit the row's others is
    // refused as well. The table's own device is replaced only after this has passed.
    CheckDevice(changed, table.file_name);
  } catch (const console::Error& error) {
    throw console::Error(
        LocalizedFormat("%s = %s: %s", std::string(name).c_str(), shown.c_str(), error.what()));
  }
  *device = std::move(changed);
}

// Gives names such as "pump1.trip_s", each of which ApplyDeviceValue will find, since both rest on
// SweepableColumns. Whether a value is accepted is decided only when it is set.
std::vector<std::string> SweepableDeviceValues(const DeviceTable& table) {
  std::vector<std::string> names;
  for (const Device& device : table.devices) {
    for (const std::string& column : SweepableColumns(device)) {
      names.push_back(device.name + '.' + column);
    }
  }
  return names;
}

}  // namespace moc
