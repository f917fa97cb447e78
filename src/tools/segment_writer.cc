// Writing segment files.
#include "tools/segment_writer.h"

#include <filesystem>
#include <vector>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "driver/segment_loader.h"
#include "filesys/file_commit.h"
#include "filesys/paths.h"
#include "textio/field_reader.h"
#include "tools/shortest_number.h"

namespace tools {
namespace {

using filesys::JoinPath;
using pipesurge::Model;

// Byte 0x1A ends a segment file wherever it stands.
constexpr char kEndOfFileMark = 0x1A;

std::string Join(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ", ";
    line += fields[i];
  }
  return line;
}

// An unquoted title would end at a comma or line end, and lose its leading blanks.
bool NeedsQuotes(std::string_view title) {
  return title.empty() || title.front() == ' ' ||
         title.find_first_of(",\r\n") != std::string_view::npos;
}

std::string TitleField(std::string_view title) {
  if (!NeedsQuotes(title)) return std::string(title);
  std::string field = "\"";
  field += title;
  field += '"';
  return field;
}

}  // namespace

std::optional<std::string> SegmentTitleProblem(std::string_view title) {
  if (title.size() > textio::FieldReader::kMaxFieldLength) {
    return console::Localized("title longer than 255 bytes: the program reads only the first 255");
  }
  if (title.find(kEndOfFileMark) != std::string_view::npos) {
    return console::Localized("the character «→» (byte 0x1A) cuts the segment file short");
  }
  if (title.find('"') != std::string_view::npos && (NeedsQuotes(title) || title.front() == '"')) {
    return console::Localized(
        "a double quote in a title that begins with a quote or a blank or holds a comma or a line "
        "break: such a title cannot be written into a segment file");
  }
  return std::nullopt;
}

std::string SegmentFileText(const Pipeline& pipeline, int n) {
  const Model& m = *pipeline.model;
  const std::string& title = pipeline.titles[n];
  if (const std::optional<std::string> problem = SegmentTitleProblem(title)) {
    throw console::Error(driver::SegmentFileName(n) + ": " + *problem + ": «" +
                         console::Cp866ToUtf8(title) + "»");
  }
  std::vector<std::string> lines;
  lines.push_back(TitleField(title) + ", " + std::to_string(pipeline.title_numbers[n]));
  lines.push_back(Join({std::to_string(m.FittingCount[n]), std::to_string(m.PieceCount[n]),
                        std::to_string(m.ReferencePiece[n])}));
  for (int k = 1; k <= m.PieceCount[n]; ++k) {
    lines.push_back(Join({ShortestText(m.PieceLength[n][k]), ShortestText(m.PieceDiameter[n][k]),
                          ShortestText(m.PieceRoughness[n][k])}));
  }
  for (int j = 1; j <= m.FittingCount[n]; ++j) {
    lines.push_back(Join(
        {ShortestText(m.FittingLossCoefficient[n][j]), ShortestText(m.FittingDiameter[n][j])}));
  }
  lines.push_back(Join({ShortestText(m.InletElevation[n]), ShortestText(m.OutletElevation[n]),
                        ShortestText(m.InletPressure[n]), ShortestText(m.OutletPressure[n])}));
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::map<std::string, std::string> SegmentFileTexts(const Pipeline& pipeline) {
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
    throw console::Error(
        console::LocalizedFormat("internal error, no file written: %s", error.what()));
  }
  if (!same) {
    throw console::Error(
        console::Localized("internal error, no file written: the new files read back differently"));
  }
  return texts;
}

void CommitSegmentFiles(const std::string& folder,
                        const std::map<std::string, std::string>& texts) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error) && std::filesystem::exists(folder, error)) {
    throw console::Error(console::LocalizedFormat(
        "%s: not a folder: the files trub1.bas … trub%d.bas are written into a folder",
        folder.c_str(), kSegments));
  }
  filesys::MakeFolders(folder);
  filesys::FileCommit commit(folder);
  for (const auto& [name, text] : texts) commit.Add(name).Write(text);
  commit.Apply();
}

void WriteSegmentFolder(const Pipeline& pipeline, const std::string& folder) {
  CommitSegmentFiles(folder, SegmentFileTexts(pipeline));
}

}  // namespace tools
