// The options of a run on a network file: the file, the events of the study on its elements,
// the elements whose time series are kept, the law of the junctions' demands and the pipes' own
// wave speeds. They are checked as text here; what they name is checked against the file when it
// is read (network_run.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "network/transient_network.h"

namespace batch {

// An event as given: its kind, element and times; a demand's flow still in the file's unit.
struct EventOption {
  std::string text;  // as typed, for messages and the sweep's scenarios
  network::TransientEvent event;
};

// The event field a sweep names, "event2.start_s" (event 2's start) or "event1.duration_s", as
// its event's index from 0 and whether it is the duration; nothing for another name.
struct EventField {
  int event = 0;
  bool duration = false;
};
struct NetworkRunOptions {
  std::optional<std::string> file;   // --network FILE.inp, or a network table FILE.csv
  std::optional<std::string> nodes;  // --nodes FILE.csv, a network table's nodes
  std::vector<EventOption> events;   // --event, in the order given: event1, event2 …
  std::vector<std::string> watch;    // --watch J12,P7
  std::optional<std::string> watch_text;
  std::optional<std::string> demands;      // --demands fixed|pressure
  std::optional<std::string> wave_speeds;  // --wave-speeds FILE.csv
  // A sweep's scenario: "--event1.start_s 2" over the event's own value.
  std::vector<std::pair<EventField, std::string>> event_fields;

  bool PressureDependent() const { return demands && *demands == "pressure"; }
};

// Throws UsageError naming the event and its field: KIND:ELEMENT:ACTION:… with
// valve:ID:close:START:DURATION, pump:ID:trip:TIME, demand:ID:set:TIME:FLOW,
// burst:ID:open:TIME:AREA_M2.
EventOption ParseEvent(std::string_view text);

// Whether the option (with its "--") is one of a network run's: it is then read into `options`
// from `value`. Throws UsageError for a bad value or one given twice.
bool ReadNetworkOption(std::string_view name, std::string_view value, NetworkRunOptions& options);
inline bool IsNetworkOption(std::string_view name) {
  return name == "--network" || name == "--event" || name == "--watch" || name == "--demands" ||
         name == "--wave-speeds" || name == "--nodes";
}

std::optional<EventField> EventFieldNamed(std::string_view name);
// "event2.start_s": the name of the field, kept for the program's run.
const char* EventFieldName(int event, bool duration);
// What is wrong with an event's time as a value given or swept, or nothing.
std::optional<std::string> EventTimeProblem(std::string_view value);
// Throws UsageError for a field of an event not given, or a duration of an event that has none.
void RequireEventField(const NetworkRunOptions& options, EventField field);
// Puts the scenario's event fields into its events.
void ApplyEventFields(NetworkRunOptions& options);

// The help's lines of a network run's options.
std::string NetworkHelp();

// The arguments that give a sweep's scenario the same network run.
std::vector<std::string> NetworkRunArguments(const NetworkRunOptions& options);

}  // namespace batch
