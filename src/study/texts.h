// Every text that the study's figures and warnings show a user, in one place: the run summary
// on standard output, the warnings, the --rating and --quiet options (their help and their
// messages), in English; shown through console::Localized. printf formats; the numbers are
// filled in by summary_text.cc and options.cc.
#pragma once

#include "console/message_catalog.h"

namespace study::texts {

// Warnings, first in the summary.
inline constexpr const char* kWarning = console::Translatable("WARNING: ");
inline constexpr const char* kFloorReached = console::Translatable(
    "pressure fell to %.1f kPa (boiling, the flow column separates) at %d nodes of "
    "%d: nodes %s, %.1f … %.1f m from the inlet, from %.4f to %.4f s");
inline constexpr const char* kNode1BelowFloor = console::Translatable(
    "pressure at node 1 (at the inlet) below %.1f kPa: %.1f kPa at %.4f s — lower "
    "than the liquid can bear, the run is not valid there");
inline constexpr const char* kValveOpenAtEnd = console::Translatable(
    "the valve is not closed within the run: closing time %g s, the run ends at %.4f "
    "s");
inline constexpr const char* kRatingExceeded =
    console::Translatable("pressure above the rating of %.1f kPa at %d nodes: %s; excess %.1f kPa");

// The figures.
inline constexpr const char* kHighest =
    console::Translatable("highest pressure %.1f kPa: node %d, %.1f m from the inlet, %.4f s");
inline constexpr const char* kLowest =
    console::Translatable("lowest pressure %.1f kPa: node %d, %.1f m from the inlet, %.4f s");
inline constexpr const char* kSurge = console::Translatable(
    "pressure step at the valve %.1f kPa, Joukowsky's ρ·a·Δv = %.1f kPa (Δv = %.3f "
    "m/s)");
inline constexpr const char* kNoClosing =
    console::Translatable("the valve is closed from the start of the run: no surge from a closing");
inline constexpr const char* kWave =
    console::Translatable("wave speed a = %.1f m/s, length L = %.1f m, 2L/a = %.4f s");
inline constexpr const char* kRatingMargin =
    console::Translatable("margin to the rating of %.1f kPa: %.1f kPa");

// The devices of a characteristics run: a line each, "air vessel vessel1 at 1 180 m: gas volume
// 0.8 … 2.3 m³, never empty", of its kind, name and chainage and its quantities' ranges.
inline constexpr const char* kDeviceLine = console::Translatable("%s %s %s: %s");
inline constexpr const char* kDeviceRange = console::Translatable("%s %s … %s %s");
inline constexpr const char* kNeverEmpty = console::Translatable("never empty");
inline constexpr const char* kEmptyAt = console::Translatable("empty at %.3g s");
inline constexpr const char* kNeverShut = console::Translatable("never shut");
inline constexpr const char* kShutAt = console::Translatable("shut at %.4g s");
inline constexpr const char* kSpilled = console::Translatable("%.3g m³ spilled");
inline constexpr const char* kVesselEmptied = console::Translatable(
    "air vessel %s %s empty at %.3g s: it gives the line no more liquid, the gas may enter "
    "the pipe");
inline constexpr const char* kTankOverflowed =
    console::Translatable("%s %s %s overflows: %.3g m³ spilled");
inline constexpr const char* kTankDrained =
    console::Translatable("%s %s %s drains at %.3g s: it feeds the line no more, air may enter");
// Where a device sits, in its lines: at a chainage of a line, at a network's junction.
inline constexpr const char* kAtChainage = console::Translatable("at %s m");
inline constexpr const char* kAtJunction = console::Translatable("at junction %s");
inline constexpr const char* kInPipe = console::Translatable("in pipe %s, %s m from its start");
// The quantities of the devices, with their units.
inline constexpr const char* kOpening = console::Translatable("opening");
inline constexpr const char* kFlow = console::Translatable("flow");
inline constexpr const char* kSpeed = console::Translatable("speed");
inline constexpr const char* kPumpHead = console::Translatable("head");
inline constexpr const char* kGasVolume = console::Translatable("gas volume");
inline constexpr const char* kGasPressure = console::Translatable("gas pressure");
inline constexpr const char* kLevel = console::Translatable("level");
inline constexpr const char* kReliefFlow = console::Translatable("relief flow");
inline constexpr const char* kAirVolume = console::Translatable("air volume");
inline constexpr const char* kCubicMetres = console::Translatable("m³");
inline constexpr const char* kLitresPerSecond = console::Translatable("l/s");
inline constexpr const char* kRpm = console::Translatable("rpm");
inline constexpr const char* kMetres = console::Translatable("m");
inline constexpr const char* kKilopascals = console::Translatable("kPa");

// When standard output fails after the files are in place; the reason follows, then ")".
inline constexpr const char* kSummaryNotShown =
    console::Translatable("standard output closed: the run's summary is not shown (");

// The options.
inline constexpr const char* kRunRecordHelp = console::Translatable(
    "                         and where the node lies: distance from the inlet, "
    "elevation, heads\n"
    "  RUN.json               the run's input, figures and warnings\n"
    "  The figures and warnings go to standard output.\n");
inline constexpr const char* kRatingHelp = console::Translatable(
    "  --rating kPa        the pipe's pressure rating: nodes above it are a warning, "
    "the\n"
    "                      margin goes into SWEEP.csv and RUN.json\n");
inline constexpr const char* kQuietHelp = console::Translatable(
    "  --quiet             do not write the run's summary on standard output\n");
inline constexpr const char* kRatingNotPositive =
    console::Translatable("the pressure rating must be greater than zero");
inline constexpr const char* kQuietWithSummary = console::Translatable(
    "--quiet and --summary together: --summary writes only the SWEEP.csv line anyway");

}  // namespace study::texts
