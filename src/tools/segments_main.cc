// pipesurge-segments: the pipeline's segment files as one table and back, so that a pipeline
// can be built and edited in a spreadsheet.
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "console/cp866.h"
#include "console/error.h"
#include "console/fd_writer.h"
#include "console/file_source.h"
#include "console/file_system.h"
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
  const std::string csv = tools::PipelineToCsv(tools::ReadSegmentFolder(folder));
  console::ReplacementFile file(file_name);
  file.Write(csv);
  file.Commit();
  std::printf("%d отрезков из %s записаны в %s\n", tools::kSegments,
              console::PrintableText(folder).c_str(), console::PrintableText(file_name).c_str());
}

void FromCsv(const std::string& file_name, const std::string& folder) {
  std::optional<std::string> text = console::ReadRegularFile(file_name, kTableFormat);
  if (!text) throw console::Error(file_name + ": файл не найден");
  tools::WriteSegmentFolder(tools::PipelineFromCsv(*text, file_name), folder);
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
