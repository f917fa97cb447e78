// The devices of a study's characteristics run.
#include "batch/moc_devices.h"

#include <utility>

#include "batch/usage_error.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/file_source.h"
#include "filesys/paths.h"
#include "textio/number_syntax.h"

namespace batch {
namespace {

// Named in the shared core's messages about the file (too large, not a regular file), which are
// Russian in every language.
constexpr filesys::FileFormat kDeviceTableFormat{"файл таблицы", 1024 * 1024};

// The folder that holds the file at `path`, "" for the current one.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsIdentifier(std::string_view text) {
  if (text.empty() || (text.front() >= '0' && text.front() <= '9')) return false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

}  // namespace

moc::DeviceTable ReadStudyDevices(const std::string& path) {
  std::optional<std::string> text;
  try {
    text = filesys::ReadRegularFile(path, kDeviceTableFormat);
    if (!text) {
      throw UsageError(console::LocalizedFormat("%s: the devices' table not found", path.c_str()));
    }
    const std::string folder = FolderOf(path);
    return moc::ReadDeviceTable(*text, path, [&folder](const std::string& name) {
      return filesys::ReadRegularFile(name.starts_with('/') ? name : folder + name,
                                      kDeviceTableFormat);
    });
  } catch (const console::Error& error) {
    throw UsageError(error.what());
  }
}

bool IsDeviceValueName(std::string_view name) {
  const size_t dot = name.find('.');
  return dot != std::string_view::npos && IsIdentifier(name.substr(0, dot)) &&
         IsIdentifier(name.substr(dot + 1));
}

moc::DeviceTable DevicesOfRun(const moc::DeviceTable& table, const StudySettings& settings) {
  moc::DeviceTable run = table;
  for (const auto& [name, value] : settings.device_values) {
    moc::ApplyDeviceValue(run, name, static_cast<double>(textio::ParseNumber(value)));
  }
  return run;
}

LineDevices PlaceStudyDevices(MocLine& line, const moc::DeviceTable& devices,
                              const StudySettings& settings) {
  LineDevices result{DevicesOfRun(devices, settings), {}};
  try {
    result.placed = moc::PlaceDevices(line.network, result.table);
  } catch (const console::Error& refusal) {
    // A row whose place the line does not have is a bad row of the table, refused before the run
    // as the table's other rows are.
    throw UsageError(refusal.what());
  }
  std::vector<PipeOrigin> origins;
  for (const int given : result.placed.given_pipe) {
    origins.push_back(line.origins[static_cast<size_t>(given)]);
  }
  line.origins = std::move(origins);
  for (int& node : line.segment_outlet_node) {
    node = result.placed.node_of_given_node[static_cast<size_t>(node)];
  }
  return result;
}

}  // namespace batch
