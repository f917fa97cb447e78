// pipesurge-segments: the pipeline's segment files as one table and back, so that a pipeline
// can be built and edited in a spreadsheet.
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "console/cp866.h"
#include "console/error.h"
#include "console/fd_writer.h"
#include "console/file_commit.h"
#include "console/file_source.h"
#include "console/paths.h"
#include "tools/pipeline.h"
#include "tools/pipeline_csv.h"
#include "tools/pipeline_csv_reader.h"
#include "tools/segment_writer.h"

namespace {

constexpr char kProgram[] = "pipesurge-segments";

// A table of 100 rows of 35 cells is some 20 KB.
constexpr console::FileFormat kTableFormat{"файл таблицы", 1 << 20};

constexpr char kUsage[] =
    "Использование:\n"
    "  pipesurge-segments to-csv ПАПКА ФАЙЛ.csv    файлы trub1.bas … trub100.bas из ПАПКИ -> "
    "таблица\n"
    "  pipesurge-segments from-csv ФАЙЛ.csv ПАПКА  таблица -> файлы trub1.bas … trub100.bas в "
    "ПАПКЕ\n"
    "\n"
    "Таблица: UTF-8, строка заголовка, по строке на отрезок (segment, title, title_number,\n"
    "fitting_count, piece_count, reference_piece, по три столбца на каждый из 5 участков трубы,\n"
    "по два на каждое из 5 местных сопротивлений, отметки и начальные давления). Каждое значение\n"
    "проверяется, как его проверяет программа при загрузке; ошибка называет строку и столбец.\n"
    "Файлы отрезков пишутся в CP866 с CR LF, по группе полей на строку.\n";

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "%s: %s (справка: %s --help)\n", kProgram,
               console::PrintableText(problem).c_str(), kProgram);
  return 2;
}

void ToCsv(const std::string& folder, const std::string& file_name) {
  const std::filesystem::path table(file_name);
  const std::string table_folder = table.parent_path().string();
  const console::FolderLock lock = console::ClaimFolder(table_folder, kProgram);
  const std::string csv = tools::PipelineToCsv(tools::ReadSegmentFolder(folder));
  console::FileCommit commit(table_folder);
  commit.Add(table.filename().string()).Write(csv);
  commit.Apply();
  std::printf("%d отрезков из %s записаны в %s\n", tools::kSegments,
              console::PrintableText(folder).c_str(), console::PrintableText(file_name).c_str());
}

void FromCsv(const std::string& file_name, const std::string& folder) {
  // A folder that is there is taken before anything is read; a new one once the table is good.
  std::optional<console::FolderLock> lock;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) {
    lock.emplace(console::ClaimFolder(folder, kProgram));
  }
  std::optional<std::string> text = console::ReadRegularFile(file_name, kTableFormat);
  if (!text) throw console::Error(file_name + ": файл не найден");
  const tools::Pipeline pipeline = tools::PipelineFromCsv(*text, file_name);
  if (!lock) {
    // A new folder once the table is good; a file in its place is refused as the files are written.
    console::MakeFolders(folder);
    if (std::filesystem::is_directory(folder, error)) {
      lock.emplace(console::ClaimFolder(folder, kProgram));
    }
  }
  tools::WriteSegmentFolder(pipeline, folder);
  std::printf("%d файлов отрезков из %s записаны в %s\n", tools::kSegments,
              console::PrintableText(file_name).c_str(), console::PrintableText(folder).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    return console::ReportFailures(kProgram, [] {
      console::PrintInformation(kUsage, "справку");
      return 0;
    });
  }
  if (argc < 2) return UsageError("не указана команда: to-csv или from-csv");
  const std::string command = argv[1];
  if (command != "to-csv" && command != "from-csv") {
    return UsageError("неизвестная команда «" + command + "»: to-csv или from-csv");
  }
  if (argc != 4) {
    return UsageError(command == "to-csv" ? "to-csv нужны папка с файлами отрезков и файл таблицы"
                                          : "from-csv нужны файл таблицы и папка для файлов");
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
