// Segment files into the pipeline, through the loader.
#include "tools/pipeline.h"

#include <optional>

#include "console/error.h"
#include "console/message_catalog.h"
#include "driver/segment_loader.h"
#include "filesys/file_source.h"
#include "filesys/paths.h"

namespace tools {
namespace {

using filesys::JoinPath;
using pipesurge::Model;

class MapFiles final : public filesys::FileSource {
 public:
  explicit MapFiles(const std::map<std::string, std::string>& files) : files_(files) {}
  std::optional<std::string> ReadFile(const std::string& name,
                                      const filesys::FileFormat&) override {
    const auto found = files_.find(name);
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }

 private:
  const std::map<std::string, std::string>& files_;
};

// The titles, which the loader reads but does not store, as it reads them.
class TitleCollector final : public driver::LoadObserver {
 public:
  explicit TitleCollector(Pipeline& pipeline) : pipeline_(pipeline) {}
  void TitleRead(int segment, const std::string& title, int16_t title_number) override {
    pipeline_.titles[segment] = title;
    pipeline_.title_numbers[segment] = title_number;
  }
  void SegmentLoaded(int) override {}

 private:
  Pipeline& pipeline_;
};

}  // namespace

Pipeline::Pipeline() : model(std::make_unique<Model>()) { model->XRMAX = kSegments; }

Pipeline LoadSegmentTexts(const std::map<std::string, std::string>& files) {
  Pipeline pipeline;
  MapFiles source(files);
  TitleCollector titles(pipeline);
  driver::LoadSegments(*pipeline.model, source, &titles);
  return pipeline;
}

Pipeline ReadSegmentFolder(const std::string& folder) {
  std::map<std::string, std::string> files;
  filesys::FolderFiles disk(folder);
  for (int n = 1; n <= kSegments; ++n) {
    const std::string name = driver::SegmentFileName(n);
    std::optional<std::string> contents = disk.ReadFile(name, driver::kSegmentFileFormat);
    if (!contents) {
      throw console::Error(console::LocalizedFormat(
          "%s: file not found (the folder needs the files trub1.bas … trub%d.bas)",
          JoinPath(folder, name).c_str(), kSegments));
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
