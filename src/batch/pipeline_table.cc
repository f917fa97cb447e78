// Reading --pipeline.
#include "batch/pipeline_table.h"

#include <array>
#include <cmath>
#include <memory>
#include <string_view>

#include "batch/usage_error.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/file_source.h"
#include "tools/pipeline.h"
#include "tools/pipeline_csv_reader.h"

namespace batch {
namespace {

using console::Localized;
using console::LocalizedFormat;

// A row of all five pieces and fittings is about 400 bytes: 100 000 rows and room to spare.
constexpr filesys::FileFormat kPipelineTableFormat{"файл таблицы трубопровода", 256 << 20};

enum WallColumn : size_t { kWall, kPipeModulus, kSupport };
constexpr std::array<std::string_view, 3> kWallColumns = {"wall_m", "pipe_modulus_GPa", "support"};
constexpr double kPascalsPerGigapascal = 1e9;

LineWall ReadWall(const tools::PipelineTableRow& row) {
  const std::optional<double> wall = row.Optional(kWall);
  const std::optional<double> modulus = row.Optional(kPipeModulus);
  const std::optional<double> support = row.Optional(kSupport);
  LineWall result;
  if (!wall && !modulus) {
    if (support) {
      row.RefuseOptional(kSupport, Localized("a support factor without a wall: give wall_m and "
                                             "pipe_modulus_GPa beside it, or leave it empty"));
    }
    return result;
  }
  if (!wall || !modulus) {
    row.RefuseOptional(wall ? kPipeModulus : kWall,
                       Localized("a wall takes both its thickness (wall_m) and its Young's "
                                 "modulus (pipe_modulus_GPa); the cell is empty"));
  }
  if (!(*wall > 0) || !std::isfinite(*wall)) {
    row.RefuseOptional(kWall, Localized("a wall's thickness is above 0 m"));
  }
  if (!(*modulus > 0) || !std::isfinite(*modulus * kPascalsPerGigapascal)) {
    row.RefuseOptional(kPipeModulus, Localized("a wall's Young's modulus is above 0 GPa"));
  }
  result.thickness = *wall;
  result.modulus = *modulus * kPascalsPerGigapascal;
  if (support) {
    if (!(*support > 0 && *support <= 1)) {
      row.RefuseOptional(kSupport, Localized("the support factor is above 0 and at most 1 "
                                             "(1 − ν² anchored throughout, 1 with expansion "
                                             "joints)"));
    }
    result.support_factor = *support;
  }
  return result;
}

}  // namespace

PipelineTable ReadPipelineTableFile(const std::string& path) {
  PipelineTable table;
  table.path = path;
  std::optional<std::string> text;
  bool walls = false;
  try {
    text = filesys::ReadRegularFile(path, kPipelineTableFormat);
    if (!text) {
      throw UsageError(LocalizedFormat("--pipeline %s: file not found", path.c_str()));
    }
    // One segment's room: the rows pass through it one after another.
    auto tables = std::make_unique<pipesurge::Model>();
    walls = tools::ReadPipelineTable(*text, path, {kWallColumns, kMostPipelineRows}, *tables, 1,
                                     [&](const tools::PipelineTableRow& row) {
                                       LineSegment segment = SegmentOfTables(*tables, 1);
                                       segment.wall = ReadWall(row);
                                       table.line.segments.push_back(segment);
                                     });
  } catch (const console::Error& refusal) {
    throw UsageError(refusal.what());
  }
  if (table.line.segments.empty()) {
    throw UsageError(LocalizedFormat("%s: the table has a header and no segment", path.c_str()));
  }
  if (table.line.count() == tools::kSegments && !walls) table.segment_files_text = std::move(text);
  return table;
}

std::optional<std::string> LumpedEngineRefusal(const PipelineTable& table) {
  if (table.segment_files_text) return std::nullopt;
  if (table.line.count() != tools::kSegments) {
    return LocalizedFormat(
        "--pipeline %s has %d rows: the engine lumped takes the segment files' %d; --engine moc "
        "takes any number",
        table.path.c_str(), table.line.count(), tools::kSegments);
  }
  return LocalizedFormat(
      "--pipeline %s gives its pipes walls, which the engine lumped has no place for; --engine "
      "moc takes them",
      table.path.c_str());
}

}  // namespace batch
