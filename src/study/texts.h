// Every text that the study's figures and warnings show a user, in one place: the run summary
// on standard output, the warnings, the --rating and --quiet options (their help and their
// messages). printf formats; the numbers are filled in by summary_text.cc and options.cc.
#pragma once

namespace study::texts {

// Warnings, first in the summary.
inline constexpr char kWarning[] = "ВНИМАНИЕ: ";
inline constexpr char kFloorReached[] =
    "давление упало до %.1f кПа (кипение, разрыв сплошности потока) в %d узл. из %d: узлы %s, "
    "%.1f … %.1f м от входа, с %.4f по %.4f с";
inline constexpr char kNode1BelowFloor[] =
    "давление в узле 1 (у входа) ниже %.1f кПа: %.1f кПа в %.4f с — ниже, чем жидкость "
    "выдерживает, расчёт там недостоверен";
inline constexpr char kValveOpenAtEnd[] =
    "задвижка не закрыта за время расчёта: время закрытия %g с, расчёт кончается в %.4f с";
inline constexpr char kRatingExceeded[] =
    "давление выше номинального %.1f кПа в %d узл.: %s; превышение %.1f кПа";

// The figures.
inline constexpr char kHighest[] = "наибольшее давление %.1f кПа: узел %d, %.1f м от входа, %.4f с";
inline constexpr char kLowest[] = "наименьшее давление %.1f кПа: узел %d, %.1f м от входа, %.4f с";
inline constexpr char kSurge[] =
    "скачок давления у задвижки %.1f кПа, по Жуковскому ρ·a·Δv = %.1f кПа (Δv = %.3f м/с)";
inline constexpr char kNoClosing[] = "задвижка закрыта с начала расчёта: скачка при закрытии нет";
inline constexpr char kWave[] = "скорость волны a = %.1f м/с, длина L = %.1f м, 2L/a = %.4f с";
inline constexpr char kRatingMargin[] = "запас до номинального давления %.1f кПа: %.1f кПа";

// When standard output fails after the files are in place; the reason follows, then ")".
inline constexpr char kSummaryNotShown[] = "стандартный вывод закрыт: итоги расчёта не выведены (";

// The options.
inline constexpr char kRunRecordHelp[] =
    "                         и где узел лежит: расстояние от входа, отметка, напоры\n"
    "  RUN.json               исходные данные, итоги и предупреждения расчёта\n"
    "  Итоги и предупреждения выводятся в стандартный вывод.\n";
inline constexpr char kRatingHelp[] =
    "  --rating кПа        номинальное давление трубы: узлы выше него — предупреждение,\n"
    "                      запас в SWEEP.csv и RUN.json\n";
inline constexpr char kQuietHelp[] =
    "  --quiet             не выводить итоги расчёта в стандартный вывод\n";
inline constexpr char kRatingNotPositive[] = "номинальное давление должно быть больше нуля";
inline constexpr char kQuietWithSummary[] =
    "--quiet и --summary вместе: --summary и так выводит только строку SWEEP.csv";

}  // namespace study::texts
