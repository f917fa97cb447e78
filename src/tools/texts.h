// Every text that the envelope picture and the report show a user, in one place, in English;
// shown through console::Localized. printf formats where numbers are filled in; UTF-8.
#pragma once

#include "console/message_catalog.h"

namespace tools::texts {

using console::Translatable;

// The envelope picture.
inline constexpr const char* kEnvelopeHeadsTitle = Translatable(
    "Envelope: the highest and the lowest hydraulic head along the pipeline in the run");
inline constexpr const char* kEnvelopePressuresTitle =
    Translatable("Envelope: the highest and the lowest pressure along the pipeline in the run");
inline constexpr const char* kChainageAxis = Translatable("Distance from the inlet, m");
inline constexpr const char* kHeadAxis = Translatable("Head, m");
inline constexpr const char* kPressureAxis = Translatable("Pressure, kPa");
inline constexpr const char* kElevation = Translatable("elevation of the pipe's axis");
inline constexpr const char* kHeadMax = Translatable("highest head");
inline constexpr const char* kHeadMin = Translatable("lowest head");
inline constexpr const char* kPressureMax = Translatable("highest pressure");
inline constexpr const char* kPressureMin = Translatable("lowest pressure");
inline constexpr const char* kVapourLine = Translatable("vapour pressure, %.1f kPa");
inline constexpr const char* kRatingLine = Translatable("pressure rating, %.1f kPa");
inline constexpr const char* kFloorShade = Translatable("where the pressure fell to %.1f kPa");
// The devices of a characteristics run: their mark on the profile, a picture's title each.
inline constexpr const char* kDevicesEntry = Translatable("devices");
inline constexpr const char* kDeviceTitle = Translatable("%s %s at %s m");
// After pipesurge-plot's help.
inline constexpr const char* kPlotUsageMore = Translatable(
    "\n"
    "With the newer columns of ENVELOPE.csv and RUN.json (a pipesurge-batch folder) profile is\n"
    "the envelope against the distance from the inlet, m: the elevation of the pipe's axis, the\n"
    "highest and the lowest hydraulic head, the vapour pressure line, the pressure rating (if\n"
    "the run had --rating); where the pressure fell to the vapour pressure is shaded. The\n"
    "closing time is taken from RUN.json.\n"
    "  --pressures  draw the envelope as pressures, kPa, not as heads\n");

// The valve's stroke marked on the pictures against time, from its start to the valve shut
// (a gnuplot sprintf format of the two times).
inline constexpr const char* kStrokeEntry = Translatable("valve closing from %g to %g s");
// The instant closure (a gnuplot sprintf format of its time).
inline constexpr const char* kClosingEntry = Translatable("valve closing, %g s");

// The report.
// The language of the report's page, as HTML's lang attribute names it.
inline constexpr const char* kPageLanguage = Translatable("en");
inline constexpr const char* kReportTitle = Translatable("Water hammer run report");
inline constexpr const char* kSweepReportTitle = Translatable("Water hammer sweep report");
inline constexpr const char* kFolderLabel = Translatable("Folder");
inline constexpr const char* kWarningsHeading = Translatable("Warnings");
inline constexpr const char* kNoWarnings = Translatable("No warnings.");
inline constexpr const char* kInputsHeading = Translatable("Input");
inline constexpr const char* kProgramLabel = Translatable("Program");
inline constexpr const char* kSegmentFolderLabel = Translatable("Segment files' folder");
inline constexpr const char* kParameterColumn = Translatable("Parameter");
inline constexpr const char* kValueColumn = Translatable("Value");
inline constexpr const char* kUnitColumn = Translatable("Unit");
inline constexpr const char* kSiColumn = Translatable("In SI");
inline constexpr const char* kSettingsHeading = Translatable("Run settings");
inline constexpr const char* kFiguresHeading = Translatable("Figures of the run");
inline constexpr const char* kPicturesHeading = Translatable("Pictures");
inline constexpr const char* kEnvelopeHeading = Translatable("Envelope by node");
inline constexpr const char* kEnvelopeShortTable = Translatable(
    "The first and the last of %zu nodes and the %d of the highest and the %d of the lowest "
    "pressure, by chainage; every node is in ENVELOPE.csv and in the pictures.");
inline constexpr const char* kFilesHeading = Translatable("Files");
// A device's quantity in the report: the lowest and the highest with their times, its unit.
inline constexpr const char* kDeviceExtremes = Translatable("%s: %s (%s s) … %s (%s s) %s");
inline constexpr const char* kSweepHeading = Translatable("Scenarios of the sweep");
inline constexpr const char* kScenarioReport = Translatable("report");
inline constexpr const char* kNoScenarioReport = Translatable("no results");
// The envelope table's columns, each a name over its unit.
struct ColumnHeading {
  const char* name;
  const char* unit;  // "" for none
};
inline constexpr ColumnHeading kEnvelopeColumns[] = {
    {Translatable("Node"), ""},       {Translatable("Distance"), Translatable("m")},
    {Translatable("Elevation"), "m"}, {Translatable("P max"), Translatable("kPa")},
    {Translatable("t (P max)"), "s"}, {Translatable("P min"), "kPa"},
    {Translatable("t (P min)"), "s"}, {Translatable("Head max"), "m"},
    {Translatable("Head min"), "m"}};
// A line's devices (a network's have their own table, kDeviceColumns, with kDevicesHeading).
inline constexpr ColumnHeading kLineDeviceColumns[] = {
    {Translatable("Device"), ""},      {Translatable("Kind"), ""},
    {Translatable("Distance"), "m"},   {Translatable("Node"), ""},
    {Translatable("Its columns"), ""}, {Translatable("Lowest … highest"), ""}};
// The title block.
inline constexpr const char* kPipelineLabel = Translatable("Pipeline");
inline constexpr const char* kCaseLabel = Translatable("Case");
inline constexpr const char* kDateLabel = Translatable("Run on");
inline constexpr const char* kEngineLabel = Translatable("Engine");
// The pipeline in the title block: its folder, segment count, length, first and last title.
inline constexpr const char* kPipelineText =
    Translatable("%s: %d segments, %s m, from «%s» to «%s»");
// The same when its segment files are not where the run read them.
inline constexpr const char* kPipelineFolderText = Translatable("%s: %s m");
// The engine of a record that names none: the only one that records runs today.
inline constexpr char kLumpedEngine[] = "lumped";
// A scenario's warnings in the sweep's report, a sentence each.
inline constexpr const char* kScenarioFailed = Translatable("The run failed: %s.");
inline constexpr const char* kScenarioFloor =
    Translatable("The pressure fell to the vapour pressure at %s nodes.");
inline constexpr const char* kScenarioFloorElements =
    Translatable("The pressure fell to the vapour pressure at %s elements of the network.");
inline constexpr const char* kScenarioNode1 =
    Translatable("The pressure at node 1 fell below the vapour pressure.");
inline constexpr const char* kScenarioValveOpen =
    Translatable("The valve does not begin to close within the run.");
inline constexpr const char* kScenarioRating =
    Translatable("The highest pressure exceeds the rating at %s nodes, by %s kPa.");
inline constexpr const char* kScenarioRatingElements = Translatable(
    "The highest pressure exceeds the rating at %s elements of the network, by %s kPa.");
inline constexpr const char* kScenarioOther = Translatable("%s: %s.");
inline constexpr const char* kScenarioWarnings = Translatable("Scenario %s: %s");
// A recorded setting that is yes or no.
inline constexpr const char* kYes = Translatable("yes");
inline constexpr const char* kNo = Translatable("no");

// A network run's report.
inline constexpr const char* kNetworkHeading = Translatable("Network");
inline constexpr const char* kNetworkFileLabel = Translatable("Input file");
// Its elements: junctions, reservoirs, tanks, pipes, pumps, valves.
inline constexpr const char* kNetworkElements =
    Translatable("junctions %d, reservoirs %d, tanks %d, pipes %d, pumps %d, valves %d");
inline constexpr const char* kRatingLabel = Translatable("Pressure rating");
inline constexpr const char* kNoRating = Translatable("none given");
inline constexpr const char* kNoMap =
    Translatable("The network's file has no coordinates ([COORDINATES]): there is no map of it.");
inline constexpr const char* kEventsHeading = Translatable("Events");
inline constexpr const char* kNoEvents = Translatable("No events.");
inline constexpr ColumnHeading kEventColumns[] = {{Translatable("Element"), ""},
                                                  {Translatable("Kind"), ""},
                                                  {Translatable("Action"), ""},
                                                  {Translatable("Start"), "s"},
                                                  {Translatable("Duration"), "s"}};
inline constexpr const char* kDevicesHeading = Translatable("Devices");
inline constexpr const char* kNoDevices = Translatable("No devices.");
inline constexpr ColumnHeading kDeviceColumns[] = {
    {Translatable("Name"), ""}, {Translatable("Kind"), ""}, {Translatable("At"), ""}};
inline constexpr const char* kExtremesHeading = Translatable("Extremes by element");
inline constexpr ColumnHeading kExtremeColumns[] = {
    {Translatable("Element"), ""},    {Translatable("P max"), "kPa"},
    {Translatable("t (P max)"), "s"}, {Translatable("P min"), "kPa"},
    {Translatable("t (P min)"), "s"}, {Translatable("Head max"), "m"},
    {Translatable("Head min"), "m"}};
// The table's parts: the few junctions and pipes of the highest and of the lowest pressure.
inline constexpr const char* kHighestJunctions = Translatable("Junctions of the highest pressure");
inline constexpr const char* kHighestPipes = Translatable("Pipes of the highest pressure");
inline constexpr const char* kLowestJunctions = Translatable("Junctions of the lowest pressure");
inline constexpr const char* kLowestPipes = Translatable("Pipes of the lowest pressure");
inline constexpr const char* kExtremesNote =
    Translatable("The %zu of each; every element is in ENVELOPE.csv and in the pictures.");

// pipesurge-batch --report.
inline constexpr const char* kReportHelp = Translatable(
    "  --report            after the run or the sweep, write the report REPORT.html (as\n"
    "                      pipesurge-report does)\n");
inline constexpr const char* kReportNotWritten = Translatable("report not written: ");
inline constexpr const char* kReportWritten = Translatable("Report: %s\n");

// The names of the files read, inside the shared core's messages about them (a file too large,
// not a regular file): those messages are the console program's Russian in every language, and
// so are these names.
inline constexpr char kRunRecordKind[] = "запись расчёта";
inline constexpr char kPictureKind[] = "рисунок";
inline constexpr char kSweepKind[] = "файл серии расчётов";

}  // namespace tools::texts
