// What the driver tests share: segment files held in memory, a console that does not wait with
// the console program's show on it, and a short way to write a segment file.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/console_fakes.h"
#include "driver/console_show.h"
#include "filesys/file_source.h"
#include "model/model.h"

namespace driver {

class MemoryFiles final : public filesys::FileSource {
 public:
  std::optional<std::string> ReadFile(const std::string& name,
                                      const filesys::FileFormat&) override {
    opened.push_back(name);
    const auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;
};

// A plain segment of one piece of 20 m, DN 200, no fittings, level, at rest.
inline std::string PlainSegment(int number) {
  return "\"Segment " + std::to_string(number) + "\"," + std::to_string(number) +
         "\r\n0,1,1\r\n20,0.2,0.0001\r\n0,0,100000,100000\r\n";
}

struct DriverFixture {
  explicit DriverFixture(console::ScriptedKeyboard keys = {}) : keyboard(std::move(keys)) {
    model->XRMAX = 100;
  }
  void AddPlainSegments(int count) {
    for (int n = 1; n <= count; ++n) {
      files.files["trub" + std::to_string(n) + ".bas"] = PlainSegment(n);
    }
  }
  std::string Row(int row) const { return console::RowText(console.screen(), row); }

  std::unique_ptr<pipesurge::Model> model = std::make_unique<pipesurge::Model>();
  MemoryFiles files;
  console::ScriptedKeyboard keyboard;
  console::RecordingDisplay display;
  console::FakeClock clock;
  console::Console console{keyboard, display, clock};
  ConsoleShow show{console};
};

}  // namespace driver
