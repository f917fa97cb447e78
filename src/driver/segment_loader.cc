// Loading the segment files.
#include "driver/segment_loader.h"

#include "console/cp866.h"
#include "console/error.h"
#include "driver/segment_coefficients.h"
#include "textio/console_output.h"
#include "textio/field_reader.h"
#include "textio/free_form.h"
#include "textio/number_store.h"

namespace driver {
namespace {

using pipesurge::Ext;
using pipesurge::kMaxPartsPerSegment;
using pipesurge::Model;

// Reads one field and explains in the message which field it was and what it held.
class SegmentFile {
 public:
  SegmentFile(std::string name, std::string contents) : reader_(std::move(name), contents) {}

  std::string ReadTitle() { return reader_.ReadStringField(); }

  int16_t ReadCount(const std::string& field) {
    const Ext value = reader_.ReadNumberField();
    const std::optional<int16_t> count = textio::StoreInteger(value);
    if (!count) Fail(field, "целое число вне диапазона -32768..32767");
    return *count;
  }

  int16_t ReadCount(const std::string& field, int lowest, int highest) {
    const int16_t count = ReadCount(field);
    if (count < lowest || count > highest) {
      Fail(field,
           "ожидалось целое число от " + std::to_string(lowest) + " до " + std::to_string(highest));
    }
    return count;
  }

  float ReadReal(const std::string& field) {
    const std::optional<float> value = textio::StoreReal(reader_.ReadNumberField());
    if (!value) Fail(field, "число слишком велико");
    return *value;
  }

  float ReadNonZero(const std::string& field) {
    const float value = ReadReal(field);
    if (value == 0) Fail(field, "значение не может быть равно нулю");
    return value;
  }

  [[noreturn]] void Fail(const std::string& field, const std::string& problem) {
    throw console::Error(reader_.file_name() + ": поле " + std::to_string(reader_.field_number()) +
                         " (" + field + "): " + problem + ", прочитано «" +
                         console::Cp866ToUtf8(reader_.field_text()) + "»");
  }

  const std::string& name() const { return reader_.file_name(); }

 private:
  textio::FieldReader reader_;
};

std::string Numbered(const char* what, int k) {
  return what + std::string(" ") + std::to_string(k);
}

void LoadSegment(Model& m, int n, const std::string& name, std::string contents,
                 LoadObserver* observer) {
  SegmentFile file(name, std::move(contents));

  const std::string title = file.ReadTitle();
  const int16_t title_number = file.ReadCount("номер заголовка");
  if (observer != nullptr) observer->TitleRead(title, title_number);

  // Each count is checked as soon as it is read, so that no table is written beyond its room.
  m.FittingCount[n] = file.ReadCount("число местных сопротивлений", 0, kMaxPartsPerSegment);
  m.PieceCount[n] = file.ReadCount("число участков трубы", 1, kMaxPartsPerSegment);
  m.ReferencePiece[n] = file.ReadCount("номер расчётного участка", 1, m.PieceCount[n]);

  for (int k = 1; k <= m.PieceCount[n]; ++k) {
    m.PieceLength[n][k] = file.ReadReal(Numbered("длина участка", k));
    m.PieceDiameter[n][k] = file.ReadNonZero(Numbered("диаметр участка", k));
    m.PieceRoughness[n][k] = file.ReadNonZero(Numbered("шероховатость участка", k));
  }
  // The coefficients divide by the length of the segment.
  if (TotalLength(m, n) == 0) {
    file.Fail(Numbered("длина участка", m.PieceCount[n]), "сумма длин участков равна нулю");
  }
  for (int j = 1; j <= m.FittingCount[n]; ++j) {
    m.FittingLossCoefficient[n][j] = file.ReadReal(Numbered("коэффициент сопротивления", j));
    m.FittingDiameter[n][j] = file.ReadNonZero(Numbered("диаметр сопротивления", j));
  }
  m.InletElevation[n] = file.ReadReal("отметка входа");
  m.OutletElevation[n] = file.ReadReal("отметка выхода");
  m.InletPressure[n] = file.ReadReal("давление на входе");
  m.OutletPressure[n] = file.ReadReal("давление на выходе");
}

}  // namespace

std::string SegmentFileName(int segment) { return "trub" + std::to_string(segment) + ".bas"; }

void EchoSegmentTitle(console::Screen& screen, const std::string& title, int16_t title_number) {
  textio::PrintItem(screen, title);
  textio::PrintZoneStep(screen);
  textio::PrintItem(screen, textio::FormatFree(title_number));
  screen.LineEnd();
}

void LoadSegments(Model& m, console::FileSource& files, LoadObserver* observer) {
  for (int n = 1; n <= m.XRMAX; ++n) {
    const std::string name = SegmentFileName(n);
    std::optional<std::string> contents = files.ReadFile(name);
    if (!contents) {
      throw console::Error(name + ": файл не найден (файлы отрезков trub1.bas … trub" +
                           std::to_string(m.XRMAX) + ".bas читаются из текущей папки)");
    }
    LoadSegment(m, n, name, std::move(*contents), observer);
    if (observer != nullptr) observer->SegmentLoaded();
  }
}

}  // namespace driver
