// The rules of a segment's values.
#include "driver/segment_checks.h"

#include <optional>
#include <vector>

#include "console/error.h"
#include "driver/segment_coefficients.h"
#include "textio/number_store.h"

namespace driver {
namespace {

using pipesurge::kMaxPartsPerSegment;
using pipesurge::Model;

class CheckedValues {
 public:
  explicit CheckedValues(SegmentValueSource& source) : source_(source) {}

  int16_t Integer(SegmentField field) {
    const std::optional<int16_t> integer = textio::StoreInteger(source_.Read(field));
    if (!integer) Fail(field, "целое число вне диапазона -32768..32767");
    return *integer;
  }

  int16_t Integer(SegmentField field, int lowest, int highest) {
    const int16_t integer = Integer(field);
    if (integer < lowest || integer > highest) {
      Fail(field,
           "ожидалось целое число от " + std::to_string(lowest) + " до " + std::to_string(highest));
    }
    return integer;
  }

  float Real(SegmentField field) {
    const std::optional<float> value = textio::StoreReal(source_.Read(field));
    if (!value) Fail(field, "число слишком велико");
    return *value;
  }

  // A length: a negative one would run as a pipe of negative friction and inertia.
  float NotNegative(SegmentField field) {
    const float value = Real(field);
    if (value < 0) Fail(field, "значение не может быть отрицательным");
    return value;
  }

  // A diameter or a roughness: zero or less is no pipe the friction law can describe.
  float Positive(SegmentField field) {
    const float value = NotNegative(field);
    if (value == 0) Fail(field, "значение не может быть равно нулю");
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
  auto numbered = [&field](const char* what) {
    std::string name = what;
    name += ' ';
    name += std::to_string(field.part);
    return name;
  };
  switch (field.value) {
    case SegmentValue::kTitleNumber:
      return "номер заголовка";
    case SegmentValue::kFittingCount:
      return "число местных сопротивлений";
    case SegmentValue::kPieceCount:
      return "число участков трубы";
    case SegmentValue::kReferencePiece:
      return "номер расчётного участка";
    case SegmentValue::kPieceLength:
      return numbered("длина участка");
    case SegmentValue::kPieceDiameter:
      return numbered("диаметр участка");
    case SegmentValue::kPieceRoughness:
      return numbered("шероховатость участка");
    case SegmentValue::kFittingLossCoefficient:
      return numbered("коэффициент сопротивления");
    case SegmentValue::kFittingDiameter:
      return numbered("диаметр сопротивления");
    case SegmentValue::kInletElevation:
      return "отметка входа";
    case SegmentValue::kOutletElevation:
      return "отметка выхода";
    case SegmentValue::kInletPressure:
      return "давление на входе";
    case SegmentValue::kOutletPressure:
      return "давление на выходе";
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
    values.Fail(lengths, "сумма длин участков равна нулю");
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
