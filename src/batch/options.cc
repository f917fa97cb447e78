// Parsing the command line.
#include "batch/options.h"

#include <charconv>
#include <limits>

#include "batch/option_values.h"
#include "batch/usage_error.h"
#include "study/texts.h"
#include "textio/number_syntax.h"
#include "tools/texts.h"

namespace batch {

namespace {

using driver::kParameters;

constexpr int kMaxJobs = 1024;

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// Characters, not bytes, of UTF-8 text: for lining up columns.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string ParameterNames() {
  std::string names;
  for (const driver::ParameterRow& p : kParameters) {
    if (!names.empty()) names += ", ";
    names += p.option;
  }
  for (const SettingRow& s : kSettings) {
    if (Sweepable(s)) names += std::string(", ") + s.option;
  }
  return names;
}

// "  --density кг/м³     плотность жидкости", a line per parameter, the names in column 23.
std::string ParameterHelp() {
  constexpr size_t kNameColumn = 22;
  std::string lines;
  for (const driver::ParameterRow& p : kParameters) {
    std::string line = std::string("  --") + p.option + " " + p.unit;
    const size_t width = CharacterCount(line);
    line += std::string(width < kNameColumn ? kNameColumn - width : 1, ' ');
    lines += line + p.name + "\n";
  }
  return lines;
}

// "  --stroke с          ход задвижки …", a line per study setting, as ParameterHelp.
std::string SettingHelp() {
  constexpr size_t kNameColumn = 22;
  std::string lines;
  for (const SettingRow& s : kSettings) {
    std::string line = std::string("  --") + s.option + (*s.unit != 0 ? " " : "") + s.unit;
    const size_t width = CharacterCount(line);
    line += std::string(width < kNameColumn ? kNameColumn - width : 1, ' ');
    lines += line + s.help + "\n";
  }
  return lines;
}

int FindParameter(std::string_view name) {
  for (int k = 0; k < driver::kParameterCount; ++k) {
    if (name == kParameters[k].option) return k;
  }
  return -1;
}

int FindSetting(std::string_view name) {
  for (int k = 0; k < kSettingCount; ++k) {
    if (name == kSettings[k].option) return k;
  }
  return -1;
}

// A parameter's index, kParameterCount + a sweepable setting's, or -1.
int FindSwept(std::string_view name) {
  if (const int k = FindParameter(name); k >= 0) return k;
  if (const int k = FindSetting(name); k >= 0 && Sweepable(kSettings[k])) {
    return driver::kParameterCount + k;
  }
  return -1;
}

// What is wrong with a value of the sweep index, or nothing.
std::optional<std::string> SweptValueProblem(int index, std::string_view value) {
  if (const int s = SettingIndex(index); s >= 0) return SettingValueProblem(kSettings[s], value);
  if (const auto problem = driver::AnswerProblem(static_cast<driver::Parameter>(index), value)) {
    return *problem + ", расчёт невозможен";
  }
  return std::nullopt;
}

// The arguments one at a time; a value either follows "=" or is the next argument.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

  bool Next() {
    if (at_ == arguments_.size()) return false;
    const std::string_view argument = arguments_[at_++];
    name_ = argument;
    attached_.reset();
    if (argument.starts_with("--")) {
      const size_t equals = argument.find('=');
      if (equals != std::string_view::npos) {
        name_ = argument.substr(0, equals);
        attached_ = argument.substr(equals + 1);
      }
    } else if (argument.starts_with("-j") && argument.size() > 2) {
      name_ = "-j";
      attached_ = argument.substr(2);
    }
    return true;
  }

  std::string_view name() const { return name_; }

  std::string_view Value() {
    std::string_view value;
    if (attached_) {
      value = *attached_;
    } else if (at_ < arguments_.size()) {
      value = arguments_[at_++];
    } else {
      throw UsageError("у " + Quoted(name_) + " нет значения");
    }
    if (value.empty()) throw UsageError("у " + Quoted(name_) + " пустое значение");
    return value;
  }

  void NoValue() const {
    if (attached_) throw UsageError(Quoted(name_) + " не принимает значения");
  }

 private:
  const std::vector<std::string_view>& arguments_;
  size_t at_ = 0;
  std::string_view name_;
  std::optional<std::string_view> attached_;
};

template <typename T>
void SetOnce(std::optional<T>& slot, std::string_view value, std::string_view name) {
  if (slot) throw UsageError(Quoted(name) + " задан дважды");
  slot = T(value);
}

int ParseJobs(std::string_view text) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs) {
    throw UsageError("число одновременных расчётов " + Quoted(text) +
                     " — ожидалось целое от 1 до " + std::to_string(kMaxJobs));
  }
  return jobs;
}

SweepAxis ParseSweep(std::string_view text) {
  const std::string hint = "пример: --sweep close=5,7.3 или --sweep close=4:8:0.5";
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    throw UsageError("--sweep " + Quoted(text) + ": ожидалось ИМЯ=СПИСОК", hint);
  }
  SweepAxis axis;
  axis.parameter = FindSwept(text.substr(0, equals));
  if (axis.parameter < 0) {
    throw UsageError(
        "--sweep " + Quoted(text) + ": неизвестный параметр " + Quoted(text.substr(0, equals)),
        "можно: " + ParameterNames());
  }
  try {
    axis.values = ExpandValueList(text.substr(equals + 1));
  } catch (const UsageError& error) {
    throw UsageError("--sweep " + Quoted(text) + ": " + error.what(), error.hint());
  }
  for (const std::string& value : axis.values) {
    if (const auto problem = SweptValueProblem(axis.parameter, value)) {
      throw UsageError("--sweep " + Quoted(text) + ": значение " + Quoted(value) + ": " + *problem);
    }
  }
  return axis;
}

bool Swept(const Options& options, int index) {
  for (const SweepAxis& axis : options.sweep) {
    if (axis.parameter == index) return true;
  }
  return false;
}

// Given as an option or swept.
bool SettingChosen(const Options& options, Setting s) {
  return options.settings.Given(s) || Swept(options, driver::kParameterCount + static_cast<int>(s));
}

bool ParameterChosen(const Options& options, driver::Parameter p) {
  return options.parameters[static_cast<int>(p)] || Swept(options, static_cast<int>(p));
}

// Settings that exclude each other, and the tables read (before anything is computed).
void CheckSettings(Options& options) {
  const bool valve_table = options.settings.Given(Setting::kValveTable);
  for (const Setting s : {Setting::kStroke, Setting::kFinalOpening, Setting::kClosureShape}) {
    if (valve_table && SettingChosen(options, s)) {
      throw UsageError(std::string("--valve-table задаёт закрытие целиком, --") + RowOf(s).option +
                       " с ним не сочетается");
    }
  }
  const bool supply_table = options.settings.Given(Setting::kSupplyTable);
  for (const driver::Parameter p :
       {driver::Parameter::kP100, driver::Parameter::kPressureRiseTime}) {
    if (supply_table && ParameterChosen(options, p)) {
      throw UsageError(std::string("--supply-table заменяет закон нарастания давления, --") +
                       driver::RowOf(p).option + " с ним не сочетается");
    }
  }
  if (valve_table) {
    options.valve_table =
        ReadTimeTable(*options.settings.given[static_cast<int>(Setting::kValveTable)],
                      "файл закрытия задвижки", 0, 1, 1);
  }
  if (supply_table) {
    constexpr double kPascalsPerKilopascal = 1000;
    const double unbounded = std::numeric_limits<double>::infinity();
    options.supply_table =
        ReadTimeTable(*options.settings.given[static_cast<int>(Setting::kSupplyTable)],
                      "файл давления на входе", -unbounded, unbounded, kPascalsPerKilopascal);
  }
}

void CheckComplete(const Options& options) {
  for (const SweepAxis& axis : options.sweep) {
    const char* name = SweepName(axis.parameter);
    const int setting = SettingIndex(axis.parameter);
    if (setting < 0 ? options.parameters[axis.parameter].has_value()
                    : options.settings.given[setting].has_value()) {
      throw UsageError(Quoted(name) + " задан и как --" + name + ", и в --sweep");
    }
    for (const SweepAxis& other : options.sweep) {
      if (&other != &axis && other.parameter == axis.parameter) {
        throw UsageError(Quoted(name) + " перебирается в двух --sweep",
                         "значения одного параметра пишутся одним списком: close=5,6,7");
      }
    }
  }
  size_t scenarios = 1;
  for (const SweepAxis& axis : options.sweep) {
    scenarios *= axis.values.size();
    if (scenarios > kMaxScenarios) {
      throw UsageError("серия больше " + std::to_string(kMaxScenarios) + " сценариев",
                       "большое исследование удобнее разложить по машинам (README, Studies)");
    }
  }
  if (options.summary && !options.sweep.empty()) {
    throw UsageError("--summary относится к одному расчёту", "сводка серии пишется в SWEEP.csv");
  }
  if (options.quiet && options.summary) {
    throw UsageError(study::texts::kQuietWithSummary);
  }
  if (options.answers_file) return;
  std::string missing;
  const bool supply_table = options.settings.Given(Setting::kSupplyTable);
  for (int k = 0; k < driver::kParameterCount; ++k) {
    const auto p = static_cast<driver::Parameter>(k);
    if (ParameterChosen(options, p)) continue;
    // The supply table stands in for the rise law's two parameters.
    if (supply_table &&
        (p == driver::Parameter::kP100 || p == driver::Parameter::kPressureRiseTime)) {
      continue;
    }
    if (!missing.empty()) missing += ", ";
    missing += std::string("--") + kParameters[k].option;
  }
  if (!missing.empty()) {
    throw UsageError("не заданы " + missing,
                     "задайте их или возьмите ответы из файла: --answers ФАЙЛ");
  }
}

}  // namespace

Options ParseOptions(const std::vector<std::string_view>& arguments) {
  Options options;
  std::optional<std::string> dir;
  std::optional<std::string> jobs;
  ArgumentReader reader(arguments);
  while (reader.Next()) {
    const std::string_view name = reader.name();
    if (name == "--help" || name == "-h") {
      reader.NoValue();
      options.action = Options::Action::kHelp;
      return options;
    }
    if (name == "--version") {
      reader.NoValue();
      options.action = Options::Action::kVersion;
      return options;
    }
    if (name == "--dir") {
      SetOnce(dir, reader.Value(), name);
    } else if (name == "--answers") {
      SetOnce(options.answers_file, reader.Value(), name);
    } else if (name == "--out") {
      SetOnce(options.out, reader.Value(), name);
    } else if (name == "--csv" || name == "--summary") {
      reader.NoValue();
      bool& flag = name == "--csv" ? options.csv : options.summary;
      if (flag) throw UsageError(Quoted(name) + " задан дважды");
      flag = true;
    } else if (name == "--rating") {
      const std::string_view value = reader.Value();
      if (const auto problem = NumberTextProblem(value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem);
      }
      SetOnce(options.rating, value, name);
      if (!(*RatingPascals(options) > 0)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " +
                         study::texts::kRatingNotPositive);
      }
    } else if (name == "--report") {
      reader.NoValue();
      if (options.report) throw UsageError(Quoted(name) + " задан дважды");
      options.report = true;
    } else if (name == "--quiet") {
      reader.NoValue();
      if (options.quiet) throw UsageError(Quoted(name) + " задан дважды");
      options.quiet = true;
    } else if (name == "--sweep") {
      options.sweep.push_back(ParseSweep(reader.Value()));
    } else if (name == "-j" || name == "--jobs") {
      SetOnce(jobs, reader.Value(), name);
      options.jobs = ParseJobs(*jobs);
    } else if (name.starts_with("--") && FindParameter(name.substr(2)) >= 0) {
      const int k = FindParameter(name.substr(2));
      const std::string_view value = reader.Value();
      if (const auto problem = NumberTextProblem(value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem);
      }
      if (const auto problem = driver::AnswerProblem(static_cast<driver::Parameter>(k), value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem +
                         ", расчёт невозможен");
      }
      SetOnce(options.parameters[k], value, name);
    } else if (name.starts_with("--") && FindSetting(name.substr(2)) >= 0) {
      const int k = FindSetting(name.substr(2));
      const std::string_view value = reader.Value();
      if (const auto problem = SettingValueProblem(kSettings[k], value)) {
        throw UsageError(Quoted(name) + " " + Quoted(value) + ": " + *problem);
      }
      SetOnce(options.settings.given[k], value, name);
    } else if (name.starts_with("-") && name.size() > 1) {
      throw UsageError("неизвестный параметр " + Quoted(name));
    } else {
      throw UsageError("лишний аргумент " + Quoted(name),
                       "все значения задаются параметрами: --dir ПАПКА, --close 5 …; справка: " +
                           std::string(kProgramName) + " --help");
    }
  }
  if (dir) options.dir = *dir;
  CheckComplete(options);
  CheckSettings(options);
  return options;
}

std::optional<double> RatingPascals(const Options& options) {
  if (!options.rating) return std::nullopt;
  return static_cast<double>(textio::ParseNumber(*options.rating)) * 1000;
}

const char* SweepName(int index) {
  const int setting = SettingIndex(index);
  return setting < 0 ? kParameters[index].option : kSettings[setting].option;
}

std::string HelpText() {
  std::string text =
      R"(pipesurge-batch — расчёт гидравлического удара в трубопроводе без экрана и диалога:
те же файлы отрезков, те же семь параметров и те же таблицы результатов, что у pipesurge,
для одного расчёта или серии расчётов.

Использование:
  pipesurge-batch [--dir ПАПКА] [--answers ФАЙЛ] [ПАРАМЕТРЫ] [--out ПАПКА] [--csv]
  pipesurge-batch ... --sweep ИМЯ=СПИСОК [--sweep ИМЯ=СПИСОК ...] [-j N]

Исходные данные:
  --dir ПАПКА         файлы отрезков trub1.bas … trub100.bas (по умолчанию текущая папка)
  --answers ФАЙЛ      семь ответов диалога по одному в строке, как их читает pipesurge
)";
  text += ParameterHelp();
  text += R"(                      Параметр заменяет ответ из файла; без --answers нужны все семь.

Сценарии исследования (только здесь; без них расчёт тот же, что у pipesurge):
)";
  text += SettingHelp();
  text += R"(                      Шаг больше допустимого для трубопровода отвергается с указанием
                      наибольшего допустимого. Файл таблицы: строка — время и значение
                      через пробел, линейно между строками, после последней — как в ней.

Результаты (в папку --out, по умолчанию в папку файлов отрезков):
  REZULT.BAS, AUDAR.BAS  байт в байт те же, что пишет pipesurge
  ENVELOPE.csv           по каждому узлу наибольшее и наименьшее давление с моментами
                         времени, наибольший и наименьший расход отрезка
)";
  text += study::texts::kRunRecordHelp;
  text += R"(  --out ПАПКА         папка результатов (создаётся, если её нет)
  --csv               ещё REZULT.csv и AUDAR.csv: те же таблицы через запятую
  --summary           строку SWEEP.csv этого расчёта — в стандартный вывод
)";
  text += study::texts::kRatingHelp;
  text += study::texts::kQuietHelp;
  text += tools::texts::kReportHelp;
  text += R"(
Серии расчётов:
  --sweep ИМЯ=СПИСОК  перебрать значения параметра; ИМЯ — параметр без «--»:
                      )";
  text += ParameterNames();
  text += R"(;
                      СПИСОК: 5,6,7.3 или начало:конец:шаг (4:8:0.5), или то и другое
                      через запятую. Несколько --sweep дают все сочетания.
                      Каждый сценарий пишет в свою подпапку --out (close=5,p100=800),
                      сводка всех сценариев — SWEEP.csv в папке --out.
  -j N, --jobs N      не больше N расчётов одновременно (по умолчанию — по числу процессоров)

  --help              эта справка
  --version           версия

Пока идёт расчёт, в стандартный поток ошибок выводится строка хода расчёта (только если это
терминал). Код завершения: 0 — расчёт выполнен; 1 — ошибка расчёта (сообщение то же, что у
pipesurge; в серии — хотя бы один сценарий не рассчитан); 2 — ошибка в командной строке.
)";
  return text;
}

}  // namespace batch
