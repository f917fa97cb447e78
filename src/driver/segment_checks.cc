// The rules of a segment's values.
#include "driver/segment_checks.h"

#include <optional>
#include <vector>

#include "console/core_text.h"
#include "console/error.h"
#include "driver/segment_coefficients.h"
#include "textio/number_store.h"

namespace driver {
namespace {

using pipesurge::kMaxPartsPerSegment;
using pipesurge::Model;

using console::CoreMessage;
constexpr console::CoreText kIntegerOutOfRange =
    CoreMessage("a whole number outside -32768..32767", "целое число вне диапазона -32768..32767");
constexpr console::CoreText kIntegerExpected =
    CoreMessage("expected a whole number from %s to %s", "ожидалось целое число от %s до %s");
constexpr console::CoreText kNegative =
    CoreMessage("the value cannot be negative", "значение не может быть отрицательным");
constexpr console::CoreText kZero =
    CoreMessage("the value cannot be zero", "значение не может быть равно нулю");
constexpr console::CoreText kNoLength =
    CoreMessage("the lengths of the pieces add up to zero", "сумма длин участков равна нулю");

class CheckedValues {
 public:
  explicit CheckedValues(SegmentValueSource& source) : source_(source) {}

  int16_t Integer(SegmentField field) {
    const std::optional<int16_t> integer = textio::StoreInteger(source_.Read(field));
    if (!integer) Fail(field, console::CoreWords(kIntegerOutOfRange));
    return *integer;
  }

  int16_t Integer(SegmentField field, int lowest, int highest) {
    const int16_t integer = Integer(field);
    if (integer < lowest || integer > highest) {
      Fail(field,
           console::CoreFormat(kIntegerExpected, std::to_string(lowest), std::to_string(highest)));
    }
    return integer;
  }

  float Real(SegmentField field) {
    const std::optional<float> value = textio::StoreReal(source_.Read(field));
    if (!value) Fail(field, console::CoreWords(textio::kNumberTooLarge));
    return *value;
  }

  // A length: a negative one would run as a pipe of negative friction and inertia.
  float NotNegative(SegmentField field) {
    const float value = Real(field);
    if (value < 0) Fail(field, console::CoreWords(kNegative));
    return value;
  }

  // A diameter or a roughness: zero or less is no pipe the friction law can describe.
  float Positive(SegmentField field) {
    const float value = NotNegative(field);
    if (value == 0) Fail(field, console::CoreWords(kZero));
    return value;
  }

  [[noreturn]] void Fail(SegmentField field, const std::string& problem) {
    Fail(std::span<const SegmentField>(&field, 1), problem);
  }
  [[noreturn]] void Fail(std::span<const SegmentField> fields, const std::string& problem) {
    throw console::Error(source_.Refusal(fields, problem));
  }

 private:
  SegmentValueSource& source_;
};

}  // namespace

std::string FieldName(const SegmentField& field) {
  auto numbered = [&field](const console::CoreText& what) {
    return console::CoreFormat(what, std::to_string(field.part));
  };
  auto named = [](const console::CoreText& what) { return std::string(console::CoreWords(what)); };
  switch (field.value) {
    case SegmentValue::kTitleNumber:
      return named(CoreMessage("title number", "номер заголовка"));
    case SegmentValue::kFittingCount:
      return named(CoreMessage("number of fittings", "число местных сопротивлений"));
    case SegmentValue::kPieceCount:
      return named(CoreMessage("number of pipe pieces", "число участков трубы"));
    case SegmentValue::kReferencePiece:
      return named(CoreMessage("number of the reference piece", "номер расчётного участка"));
    case SegmentValue::kPieceLength:
      return numbered(CoreMessage("length of piece %s", "длина участка %s"));
    case SegmentValue::kPieceDiameter:
      return numbered(CoreMessage("diameter of piece %s", "диаметр участка %s"));
    case SegmentValue::kPieceRoughness:
      return numbered(CoreMessage("roughness of piece %s", "шероховатость участка %s"));
    case SegmentValue::kFittingLossCoefficient:
      return numbered(
          CoreMessage("loss coefficient of fitting %s", "коэффициент сопротивления %s"));
    case SegmentValue::kFittingDiameter:
      return numbered(CoreMessage("diameter of fitting %s", "диаметр сопротивления %s"));
    case SegmentValue::kInletElevation:
      return named(CoreMessage("inlet elevation", "отметка входа"));
    case SegmentValue::kOutletElevation:
      return named(CoreMessage("outlet elevation", "отметка выхода"));
    case SegmentValue::kInletPressure:
      return named(CoreMessage("inlet pressure", "давление на входе"));
    case SegmentValue::kOutletPressure:
      return named(CoreMessage("outlet pressure", "давление на выходе"));
  }
  return {};
}

int16_t ReadTitleNumber(SegmentValueSource& source) {
  return CheckedValues(source).Integer({SegmentValue::kTitleNumber});
}

void ReadSegmentTables(Model& m, int n, SegmentValueSource& source) {
  using enum SegmentValue;
  CheckedValues values(source);
  m.FittingCount[n] = values.Integer({kFittingCount}, 0, kMaxPartsPerSegment);
  m.PieceCount[n] = values.Integer({kPieceCount}, 1, kMaxPartsPerSegment);
  m.ReferencePiece[n] = values.Integer({kReferencePiece}, 1, m.PieceCount[n]);
  for (int k = 1; k <= m.PieceCount[n]; ++k) {
    m.PieceLength[n][k] = values.NotNegative({kPieceLength, k});
    m.PieceDiameter[n][k] = values.Positive({kPieceDiameter, k});
    m.PieceRoughness[n][k] = values.Positive({kPieceRoughness, k});
  }
  // The coefficients divide by the length of the segment.
  if (TotalLength(m, n) == 0) {
    std::vector<SegmentField> lengths;
    for (int k = 1; k <= m.PieceCount[n]; ++k) lengths.push_back({kPieceLength, k});
    values.Fail(lengths, console::CoreWords(kNoLength));
  }
  for (int j = 1; j <= m.FittingCount[n]; ++j) {
    m.FittingLossCoefficient[n][j] = values.Real({kFittingLossCoefficient, j});
    m.FittingDiameter[n][j] = values.Positive({kFittingDiameter, j});
  }
  m.InletElevation[n] = values.Real({kInletElevation});
  m.OutletElevation[n] = values.Real({kOutletElevation});
  m.InletPressure[n] = values.Real({kInletPressure});
  m.OutletPressure[n] = values.Real({kOutletPressure});
}

}  // namespace driver
