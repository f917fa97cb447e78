// pipesurge-segments: the pipeline's segment files as one table and back, so that a pipeline
// can be built and edited in a spreadsheet.
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "console/cp866.h"
#include "console/error.h"
#include "console/message_catalog.h"
#include "filesys/command_line_files.h"
#include "filesys/file_commit.h"
#include "filesys/paths.h"
#include "tools/information.h"
#include "tools/pipeline.h"
#include "tools/pipeline_csv.h"
#include "tools/pipeline_csv_reader.h"
#include "tools/segment_writer.h"
#include "tools/usage_error.h"

namespace {

constexpr char kProgram[] = "pipesurge-segments";

// A table of 100 rows of 35 cells is some 20 KB.
constexpr filesys::FileFormat kTableFormat{"файл таблицы", 1 << 20};

constexpr const char* kUsage = console::Translatable(
    "Usage:\n"
    "  pipesurge-segments to-csv FOLDER FILE.csv    files trub1.bas … trub100.bas in FOLDER -> "
    "table\n"
    "  pipesurge-segments from-csv FILE.csv FOLDER  table -> files trub1.bas … trub100.bas in "
    "FOLDER\n"
    "\n"
    "Table: UTF-8, a header line, a line per segment (segment, title, title_number,\n"
    "fitting_count, piece_count, reference_piece, three columns for each of 5 pipe pieces,\n"
    "two for each of 5 fittings, the elevations and the initial pressures). Each value is\n"
    "checked as the program checks it when it loads the files; an error names the row and the\n"
    "column. Segment files are written in CP866 with CR LF, a group of fields per line.\n"
    "FILE.csv - is standard output for to-csv, standard input for from-csv.\n");

int UsageError(const std::string& problem) { return tools::UsageError(kProgram, problem); }

void ToCsv(const std::string& folder, const std::string& file_name) {
  filesys::NamedOutput table(file_name, kProgram);
  table.Write(tools::PipelineToCsv(tools::ReadSegmentFolder(folder)));
  // The table itself on standard output takes no line of ours.
  if (table.is_standard_output()) return;
  std::printf(console::LocalizedFormatString("%d segments from %s written to %s\n"),
              tools::kSegments, console::PrintableText(folder).c_str(),
              console::PrintableText(file_name).c_str());
}

void FromCsv(const std::string& file_name, const std::string& folder) {
  // A folder that is there is taken before anything is read; a new one once the table is good.
  std::optional<filesys::FolderLock> lock;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) {
    lock.emplace(filesys::ClaimFolder(folder, kProgram));
  }
  std::optional<std::string> text = filesys::ReadNamedInput(file_name, kTableFormat);
  if (!text)
    throw console::Error(console::LocalizedFormat("%s: file not found", file_name.c_str()));
  const tools::Pipeline pipeline = tools::PipelineFromCsv(*text, file_name);
  if (!lock) {
    // A new folder once the table is good; a file in its place is refused as the files are written.
    filesys::MakeFolders(folder);
    if (std::filesystem::is_directory(folder, error)) {
      lock.emplace(filesys::ClaimFolder(folder, kProgram));
    }
  }
  tools::WriteSegmentFolder(pipeline, folder);
  std::printf(console::LocalizedFormatString("%d segment files from %s written to %s\n"),
              tools::kSegments, console::PrintableText(file_name).c_str(),
              console::PrintableText(folder).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  console::UseMessageCatalogs();
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    return tools::ShowHelp(kProgram, console::Localized(kUsage));
  }
  if (argc == 2 && std::string(argv[1]) == "--version") return tools::ShowVersion(kProgram);
  if (argc < 2) return UsageError(console::Localized("no command given: to-csv or from-csv"));
  const std::string command = argv[1];
  if (command != "to-csv" && command != "from-csv") {
    return UsageError(
        console::LocalizedFormat("unknown command «%s»: to-csv or from-csv", command.c_str()));
  }
  if (argc != 4) {
    return UsageError(
        command == "to-csv"
            ? console::Localized("to-csv needs the segment files' folder and the table file")
            : console::Localized("from-csv needs the table file and the folder for the files"));
  }
  return console::ReportFailures(kProgram, [&] {
    if (command == "to-csv") {
      ToCsv(argv[2], argv[3]);
    } else {
      FromCsv(argv[2], argv[3]);
    }
    return 0;
  });
}
