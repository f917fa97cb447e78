// A network run's options as text.
#include "batch/network_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "batch/usage_error.h"
#include "console/message_catalog.h"
#include "textio/number_syntax.h"

namespace batch {
namespace {

using console::LocalizedFormat;
using Kind = network::TransientEvent::Kind;

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t from = 0;
  while (true) {
    const size_t colon = text.find(':', from);
    fields.push_back(text.substr(from, colon == std::string_view::npos ? colon : colon - from));
    if (colon == std::string_view::npos) return fields;
    from = colon + 1;
  }
}

double EventNumber(std::string_view event, std::string_view field, std::string_view value,
                   bool positive) {
  double number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      !std::isfinite(number) || number < 0 || (positive && number == 0)) {
    throw UsageError(LocalizedFormat(
        positive ? console::Translatable("--event %s: %s %s: expected a number above 0")
                 : console::Translatable("--event %s: %s %s: expected a number of 0 or more"),
        Quoted(event).c_str(), std::string(field).c_str(), Quoted(value).c_str()));
  }
  return number;
}

constexpr const char* kEventHint = console::Translatable(
    "valve:ID:close:START_S:DURATION_S, pump:ID:trip:T_S, demand:ID:set:T_S:FLOW, "
    "burst:ID:open:T_S:AREA_M2");

}  // namespace

EventOption ParseEvent(std::string_view text) {
  const std::vector<std::string_view> fields = Fields(text);
  struct Form {
    const char* kind;
    const char* action;
    Kind event_kind;
    size_t fields;
  };
  static constexpr Form kForms[] = {{"valve", "close", Kind::kValve, 5},
                                    {"pump", "trip", Kind::kPump, 4},
                                    {"demand", "set", Kind::kDemand, 5},
                                    {"burst", "open", Kind::kBurst, 5}};
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (fields[0] == f.kind) form = &f;
  }
  if (form == nullptr) {
    throw UsageError(LocalizedFormat("--event %s: unknown kind %s: expected valve, pump, demand "
                                     "or burst",
                                     Quoted(text).c_str(), Quoted(fields[0]).c_str()),
                     console::Localized(kEventHint));
  }
  if (fields.size() < 2 || fields[1].empty()) {
    throw UsageError(LocalizedFormat("--event %s: no element", Quoted(text).c_str()),
                     console::Localized(kEventHint));
  }
  if (fields.size() < 3 || fields[2] != form->action) {
    throw UsageError(LocalizedFormat("--event %s: the action of a %s is %s", Quoted(text).c_str(),
                                     form->kind, form->action),
                     console::Localized(kEventHint));
  }
  if (fields.size() != form->fields) {
    throw UsageError(LocalizedFormat("--event %s: expected %zu fields, not %zu",
                                     Quoted(text).c_str(), form->fields, fields.size()),
                     console::Localized(kEventHint));
  }
  EventOption option;
  option.text = std::string(text);
  network::TransientEvent& event = option.event;
  event.kind = form->event_kind;
  event.element = std::string(fields[1]);
  event.start_s = EventNumber(text, "start_s", fields[3], false);
  if (event.kind == Kind::kValve)
    event.duration_s = EventNumber(text, "duration_s", fields[4], false);
  if (event.kind == Kind::kDemand) {
    // A demand may turn into an inflow.
    double flow = 0;
    const std::string_view value = fields[4];
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), flow);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        !std::isfinite(flow)) {
      throw UsageError(LocalizedFormat("--event %s: flow %s: expected a number",
                                       Quoted(text).c_str(), Quoted(value).c_str()));
    }
    event.value = flow;
  }
  if (event.kind == Kind::kBurst) event.value = EventNumber(text, "area_m2", fields[4], true);
  return option;
}

bool ReadNetworkOption(std::string_view name, std::string_view value, NetworkRunOptions& options) {
  auto once = [&](std::optional<std::string>& slot) {
    if (slot) throw UsageError(LocalizedFormat("%s is given twice", Quoted(name).c_str()));
    slot = std::string(value);
  };
  if (name == "--network") {
    once(options.file);
  } else if (name == "--event") {
    options.events.push_back(ParseEvent(value));
  } else if (name == "--watch") {
    once(options.watch_text);
    size_t from = 0;
    while (from <= value.size()) {
      size_t comma = value.find(',', from);
      if (comma == std::string_view::npos) comma = value.size();
      const std::string_view id = value.substr(from, comma - from);
      if (id.empty()) {
        throw UsageError(LocalizedFormat("--watch %s: an empty element id", Quoted(value).c_str()),
                         console::Localized("example: --watch J12,P7"));
      }
      options.watch.emplace_back(id);
      from = comma + 1;
    }
  } else if (name == "--demands") {
    once(options.demands);
    if (value != "fixed" && value != "pressure") {
      throw UsageError(
          LocalizedFormat("--demands %s: expected fixed or pressure", Quoted(value).c_str()));
    }
  } else if (name == "--wave-speeds") {
    once(options.wave_speeds);
  } else if (name == "--nodes") {
    once(options.nodes);
  } else {
    return false;
  }
  return true;
}

std::optional<EventField> EventFieldNamed(std::string_view name) {
  if (!name.starts_with("event")) return std::nullopt;
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(name.data() + 5, name.data() + dot, number);
  if (error != std::errc() || end != name.data() + dot || number < 1) return std::nullopt;
  const std::string_view field = name.substr(dot + 1);
  if (field != "start_s" && field != "duration_s") return std::nullopt;
  return EventField{number - 1, field == "duration_s"};
}

const char* EventFieldName(int event, bool duration) {
  // Names live as long as the program: SweepName hands them out as constants.
  static std::vector<std::unique_ptr<std::string>> names;
  const size_t at = 2 * static_cast<size_t>(event) + (duration ? 1 : 0);
  while (names.size() <= at) {
    const size_t k = names.size();
    names.push_back(std::make_unique<std::string>("event" + std::to_string(k / 2 + 1) +
                                                  (k % 2 == 1 ? ".duration_s" : ".start_s")));
  }
  return names[at]->c_str();
}

std::optional<std::string> EventTimeProblem(std::string_view value) {
  double number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      !std::isfinite(number) || number < 0) {
    return console::Localized("expected a time of 0 s or more");
  }
  return std::nullopt;
}

void RequireEventField(const NetworkRunOptions& options, EventField field) {
  const char* name = EventFieldName(field.event, field.duration);
  if (static_cast<size_t>(field.event) >= options.events.size()) {
    throw UsageError(LocalizedFormat("%s: there is no event %d: %zu given with --event", name,
                                     field.event + 1, options.events.size()));
  }
  if (field.duration &&
      options.events[static_cast<size_t>(field.event)].event.kind != Kind::kValve) {
    throw UsageError(LocalizedFormat("%s: only a valve's closing has a duration", name));
  }
}

void ApplyEventFields(NetworkRunOptions& options) {
  for (const auto& [field, value] : options.event_fields) {
    RequireEventField(options, field);
    network::TransientEvent& event = options.events[static_cast<size_t>(field.event)].event;
    (field.duration ? event.duration_s : event.start_s) = std::strtod(value.c_str(), nullptr);
  }
}

std::string NetworkHelp() {
  return console::Localized(
      "Networks (the characteristics engine, from the network's steady state):\n"
      "  --network FILE.inp  a water network's input file instead of the segment files; of the\n"
      "                      parameters only --modulus (the liquid is the file's)\n"
      "  --network FILE.csv  a network table: the pipeline table's columns and from_node,\n"
      "                      to_node, a row per pipe (README, Networks)\n"
      "  --nodes FILE.csv    node,demand_m3s,head_m: a network table's demands and reservoirs\n"
      "  --event KIND:ID:ACTION:...  valve:ID:close:START_S:DURATION_S, pump:ID:trip:T_S,\n"
      "                      demand:ID:set:T_S:FLOW (the file's flow unit),\n"
      "                      burst:ID:open:T_S:AREA_M2; several are event1, event2 ... in a\n"
      "                      sweep: --sweep event1.start_s=0,1 --sweep event1.duration_s=2,5\n"
      "  --watch ID,ID...    the time series of those nodes and links in WATCH.csv\n"
      "  --demands fixed|pressure  the junctions' demands fixed (by default) or through an\n"
      "                      orifice that passes them at the steady pressure\n"
      "  --wave-speeds FILE.csv  pipe,wave_speed_m_s: pipes' own wave speeds below sqrt(K/rho)\n"
      "                      ENVELOPE.csv has a row per element, RUN.json a member \"network\"\n"
      "\n");
}

std::vector<std::string> NetworkRunArguments(const NetworkRunOptions& options) {
  std::vector<std::string> arguments;
  if (!options.file) return arguments;
  arguments.insert(arguments.end(), {"--network", *options.file});
  if (options.nodes) arguments.insert(arguments.end(), {"--nodes", *options.nodes});
  for (const EventOption& event : options.events) {
    arguments.insert(arguments.end(), {"--event", event.text});
  }
  if (options.watch_text) arguments.insert(arguments.end(), {"--watch", *options.watch_text});
  if (options.demands) arguments.insert(arguments.end(), {"--demands", *options.demands});
  if (options.wave_speeds) {
    arguments.insert(arguments.end(), {"--wave-speeds", *options.wave_speeds});
  }
  return arguments;
}

}  // namespace batch
