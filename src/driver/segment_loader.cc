// Loading the segment files.
#include "driver/segment_loader.h"

#include <span>
#include <vector>

#include "console/core_text.h"
#include "console/cp866.h"
#include "console/error.h"
#include "driver/segment_checks.h"
#include "textio/console_output.h"
#include "textio/field_reader.h"
#include "textio/free_form.h"

namespace driver {
namespace {

using pipesurge::Ext;
using pipesurge::Model;

constexpr console::CoreText kMissingHere = console::CoreMessage(
    "%s: file not found (the segment files trub1.bas … trub%s.bas are read from the current "
    "folder)",
    "%s: файл не найден (файлы отрезков trub1.bas … trub%s.bas читаются из текущей папки)");
constexpr console::CoreText kMissingThere = console::CoreMessage(
    "%s: file not found (the segment files trub1.bas … trub%s.bas are read from the folder %s)",
    "%s: файл не найден (файлы отрезков trub1.bas … trub%s.bas читаются из папки %s)");

constexpr console::CoreText kFieldRefused =
    console::CoreMessage("%s: field %s (%s): %s, read %s", "%s: поле %s (%s): %s, прочитано %s");
constexpr console::CoreText kFieldsRefused =
    console::CoreMessage("%s: fields %s (%s): %s, read %s", "%s: поля %s (%s): %s, прочитано %s");

// The fields of a segment file, with the message of a refusal: the file, the number and name
// of each field, and what it held.
class SegmentFile final : public SegmentValueSource {
 public:
  SegmentFile(std::string name, std::string contents) : reader_(std::move(name), contents) {}

  std::string ReadTitle() { return reader_.ReadStringField(); }

  Ext Read(const SegmentField& field) override {
    const Ext value = reader_.ReadNumberField();
    read_.push_back({field, reader_.field_number(), std::string(reader_.field_text())});
    return value;
  }

  std::string Refusal(std::span<const SegmentField> fields,
                      const std::string& problem) const override {
    std::string numbers, names, texts;
    for (const SegmentField& field : fields) {
      const ReadField& read = Find(field);
      if (!numbers.empty()) {
        numbers += ", ";
        names += ", ";
        texts += ", ";
      }
      numbers += std::to_string(read.number);
      names += FieldName(field);
      texts += "«" + console::Cp866ToUtf8(read.text) + "»";
    }
    return console::CoreFormat(fields.size() == 1 ? kFieldRefused : kFieldsRefused,
                               reader_.file_name(), numbers, names, problem, texts);
  }

 private:
  struct ReadField {
    SegmentField field;
    int number;
    std::string text;
  };

  const ReadField& Find(const SegmentField& field) const {
    for (const ReadField& read : read_) {
      if (read.field == field) return read;
    }
    return read_.back();  // every field refused has been read
  }

  textio::FieldReader reader_;
  std::vector<ReadField> read_;
};

void LoadSegment(Model& m, int n, const std::string& name, std::string contents,
                 LoadObserver* observer) {
  SegmentFile file(name, std::move(contents));

  const std::string title = file.ReadTitle();
  const int16_t title_number = ReadTitleNumber(file);
  if (observer != nullptr) observer->TitleRead(n, title, title_number);

  ReadSegmentTables(m, n, file);
}

}  // namespace

std::string SegmentFileName(int segment) { return "trub" + std::to_string(segment) + ".bas"; }

void EchoSegmentTitle(console::Screen& screen, const std::string& title, int16_t title_number) {
  textio::PrintItem(screen, title);
  textio::PrintZoneStep(screen);
  textio::PrintItem(screen, textio::FormatFree(title_number));
  screen.LineEnd();
}

void LoadSegments(Model& m, filesys::FileSource& files, LoadObserver* observer) {
  for (int n = 1; n <= m.XRMAX; ++n) {
    const std::string name = SegmentFileName(n);
    std::optional<std::string> contents = files.ReadFile(name, kSegmentFileFormat);
    if (!contents) {
      const std::string folder = files.folder();
      const std::string last = std::to_string(m.XRMAX);
      throw console::Error(folder.empty() ? console::CoreFormat(kMissingHere, name, last)
                                          : console::CoreFormat(kMissingThere, name, last, folder));
    }
    LoadSegment(m, n, name, std::move(*contents), observer);
    if (observer != nullptr) observer->SegmentLoaded(n);
  }
}

}  // namespace driver
