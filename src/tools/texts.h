// Every text that the envelope picture and the report show a user, in one place. printf formats
// where numbers are filled in; UTF-8.
#pragma once

namespace tools::texts {

// The envelope picture.
inline constexpr char kEnvelopeHeadsTitle[] =
    "Огибающая: наибольший и наименьший пьезометрический напор вдоль трубопровода за расчёт";
inline constexpr char kEnvelopePressuresTitle[] =
    "Огибающая: наибольшее и наименьшее давление вдоль трубопровода за расчёт";
inline constexpr char kChainageAxis[] = "Расстояние от входа, м";
inline constexpr char kHeadAxis[] = "Напор, м";
inline constexpr char kPressureAxis[] = "Давление, кПа";
inline constexpr char kElevation[] = "отметка оси трубы";
inline constexpr char kHeadMax[] = "наибольший напор";
inline constexpr char kHeadMin[] = "наименьший напор";
inline constexpr char kPressureMax[] = "наибольшее давление";
inline constexpr char kPressureMin[] = "наименьшее давление";
inline constexpr char kVapourLine[] = "давление парообразования, %.1f кПа";
inline constexpr char kRatingLine[] = "номинальное давление, %.1f кПа";
inline constexpr char kFloorShade[] = "участки, где давление упало до %.1f кПа";
// After pipesurge-plot's help.
inline constexpr char kPlotUsageMore[] =
    "\n"
    "С новыми столбцами ENVELOPE.csv и RUN.json (папка pipesurge-batch) profile — огибающая по\n"
    "расстоянию от входа, м: отметка оси трубы, наибольший и наименьший пьезометрический напор,\n"
    "линия давления парообразования, номинальное давление (если расчёт шёл с --rating), участки,\n"
    "где давление упало до парообразования, закрашены. Время закрытия берётся из RUN.json.\n"
    "  --pressures  огибающую рисовать давлениями, кПа, а не напорами\n";

// The valve's stroke marked on the pictures against time, from its start to the valve shut.
inline constexpr char kStrokeEntry[] = "закрытие задвижки с %g по %g с";

// The report.
inline constexpr char kReportTitle[] = "Отчёт о расчёте гидравлического удара";
inline constexpr char kSweepReportTitle[] = "Отчёт о серии расчётов гидравлического удара";
inline constexpr char kFolderLabel[] = "Папка";
inline constexpr char kWarningsHeading[] = "Предупреждения";
inline constexpr char kNoWarnings[] = "Предупреждений нет.";
inline constexpr char kInputsHeading[] = "Исходные данные";
inline constexpr char kProgramLabel[] = "Программа";
inline constexpr char kSegmentFolderLabel[] = "Папка файлов отрезков";
inline constexpr char kParameterColumn[] = "Параметр";
inline constexpr char kValueColumn[] = "Значение";
inline constexpr char kUnitColumn[] = "Единица";
inline constexpr char kSiColumn[] = "В СИ";
inline constexpr char kSettingsHeading[] = "Настройки расчёта";
inline constexpr char kFiguresHeading[] = "Итоги расчёта";
inline constexpr char kPicturesHeading[] = "Рисунки";
inline constexpr char kEnvelopeHeading[] = "Огибающая по узлам";
inline constexpr char kFilesHeading[] = "Файлы";
inline constexpr char kSweepHeading[] = "Сценарии серии";
inline constexpr char kScenarioReport[] = "отчёт";
inline constexpr char kNoScenarioReport[] = "нет результатов";
inline constexpr char kEnvelopeColumns[][32] = {"Узел",         "Расстояние, м", "Отметка, м",
                                                "P max, кПа",   "t (P max), с",  "P min, кПа",
                                                "t (P min), с", "Напор max, м",  "Напор min, м"};

// pipesurge-batch --report.
inline constexpr char kReportHelp[] =
    "  --report            после расчёта или серии записать отчёт REPORT.html (как\n"
    "                      pipesurge-report)\n";
inline constexpr char kReportNotWritten[] = "отчёт не записан: ";

// Messages of the run record, the run folder and the report.
inline constexpr char kJsonTrailingText[] = "после значения лишний текст";
inline constexpr char kJsonCutOff[] = "файл оборван (записан не до конца?): ";
inline constexpr char kJsonExpectedSign[] = "ожидался знак ";
inline constexpr char kJsonTooDeep[] = "слишком глубокая вложенность";
inline constexpr char kJsonExpectedValue[] = "ожидалось значение";
inline constexpr char kJsonExpectedKey[] = "ожидалось имя поля в кавычках";
inline constexpr char kJsonExpectedValueRead[] = "ожидалось значение, прочитано «";
inline constexpr char kJsonOpenString[] = "строка не закрыта кавычкой";
inline constexpr char kJsonControlByte[] = "управляющий знак внутри строки";
inline constexpr char kJsonBadEscape[] = "неверная запись \\";
inline constexpr char kJsonBadUnicodeEscape[] = "неверная запись \\u";
inline constexpr char kAtLine[] = ": строка ";
inline constexpr char kRunRecordKind[] = "запись расчёта";
inline constexpr char kAtMember[] = ": поле ";
inline constexpr char kMemberMissing[] = "нет в файле";
inline constexpr char kMemberExpected[] = "ожидалось ";
inline constexpr char kMemberNotInteger[] = "ожидалось целое число";
inline constexpr char kMemberNotIntegers[] = "ожидался список целых чисел";
inline constexpr char kKindObject[] = "объект";
inline constexpr char kKindArray[] = "список";
inline constexpr char kKindNumber[] = "число";
inline constexpr char kKindString[] = "строка";
inline constexpr char kKindValue[] = "значение";
inline constexpr char kNodeCountDiffers[] = "не равно числу узлов в nodes";
inline constexpr char kWarningCountDiffers[] = "не равно числу предупреждений в файле";
inline constexpr char kYes[] = "да";
inline constexpr char kNo[] = "нет";
inline constexpr char kFileNotFound[] = ": файл не найден";
inline constexpr char kNotAJsonObject[] = ": ожидался объект JSON";
inline constexpr char kRecordNode[] = ": узел ";
inline constexpr char kOutsideNodes[] = " вне 1 … ";
inline constexpr char kOtherRun[] = ": файлы от разных расчётов?";
inline constexpr char kRecordHighest[] = ": наибольшее давление ";
inline constexpr char kKpaAtNode[] = " кПа в узле ";
inline constexpr char kButInEnvelope[] = ", а в ENVELOPE.csv ";
inline constexpr char kPictureKind[] = "рисунок";
inline constexpr char kSweepKind[] = "файл серии расчётов";
inline constexpr char kNoScratchFolder[] = ": не удаётся создать временную папку для рисунков: ";
inline constexpr char kNoSvg[] = ": gnuplot не записал SVG";
inline constexpr char kSweepRowsDiffer[] = ": строки таблицы прочитаны не все";
inline constexpr char kScenarioFolder[] = ": папка сценария «";
inline constexpr char kScenarioFolderOutside[] = "» — не папка внутри серии";
inline constexpr char kNoScenarioFolder[] = ": нет папки сценария ";
inline constexpr char kNoFolderGiven[] = "не указана папка с результатами";
inline constexpr char kFoldersGiven[] = "указано больше одной папки";
inline constexpr char kUnknownOption[] = "неизвестный параметр ";
inline constexpr char kHelpWhat[] = "справку";
inline constexpr char kUsageErrorLine[] = "%s: %s (справка: %s --help)\n";

// Messages.
inline constexpr char kReportUsage[] =
    "Использование:\n"
    "  pipesurge-report ПАПКА\n"
    "\n"
    "Пишет в ПАПКУ расчёта pipesurge-batch отчёт REPORT.html: исходные данные, итоги и\n"
    "предупреждения из RUN.json, рисунки (встроенные SVG, нужен gnuplot), огибающую из\n"
    "ENVELOPE.csv и ссылки на файлы. Для папки серии (с SWEEP.csv) пишет отчёт каждого\n"
    "рассчитанного сценария в его папку и отчёт серии со ссылками на них. Файл один, без\n"
    "внешних ссылок: читается без сети и печатается на A4.\n";
inline constexpr char kNotARunFolder[] =
    ": нет файлов расчёта (RUN.json, ENVELOPE.csv, REZULT.BAS, AUDAR.BAS или SWEEP.csv)";
inline constexpr char kReportWritten[] = "Отчёт: %s\n";

}  // namespace tools::texts
