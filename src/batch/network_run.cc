// A study's run on a network file.
#include "batch/network_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "batch/device_series.h"
#include "batch/moc_devices.h"
#include "batch/moc_run.h"
#include "batch/network_record.h"
#include "batch/network_results.h"
#include "batch/network_sweep_table.h"
#include "batch/network_table.h"
#include "batch/run_limits.h"
#include "batch/single_run.h"
#include "batch/tables.h"
#include "batch/usage_error.h"
#include "console/clock.h"
#include "console/error.h"
#include "console/fault_trap.h"
#include "console/message_catalog.h"
#include "driver/parameter_dialog.h"
#include "driver/parameter_table.h"
#include "driver/run.h"
#include "filesys/command_line_files.h"
#include "filesys/file_commit.h"
#include "filesys/paths.h"
#include "moc/envelope.h"
#include "moc/pump.h"
#include "moc/transient.h"
#include "model/model.h"
#include "network/inp_reader.h"
#include "study/texts.h"
#include "textio/csv.h"
#include "textio/number_syntax.h"

namespace batch {
namespace {

using console::LocalizedFormat;

inline constexpr filesys::FileFormat kNetworkFileFormat{"файл сети", 64u << 20};
inline constexpr filesys::FileFormat kWaveSpeedFileFormat{"таблица скоростей волны", 16u << 20};
// WATCH.csv keeps at most about this many rows, a row every so many steps.
constexpr int64_t kWatchRows = 4000;

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

std::string ReadInput(const std::string& path, const filesys::FileFormat& format,
                      const char* option) {
  std::optional<std::string> text = filesys::ReadNamedInput(path, format);
  if (!text) {
    throw console::Error(LocalizedFormat("%s %s: no such file", option, Quoted(path).c_str()));
  }
  return std::move(*text);
}

// The modulus answer: the option, else the answers file's seventh line.
std::string ModulusAnswer(const Options& options) {
  constexpr int k = static_cast<int>(driver::Parameter::kElasticModulus);
  std::string text;
  if (options.parameters[k]) {
    text = *options.parameters[k];
  } else if (options.answers_file) {
    const std::vector<std::string> answers = ReadAnswersFile(*options.answers_file);
    if (answers.size() <= static_cast<size_t>(k)) {
      throw console::Error(LocalizedFormat("%s: no answer to question %d (%s)",
                                           options.answers_file->c_str(), k + 1,
                                           console::Localized(driver::kParameters[k].tool_name)));
    }
    text = answers[k];
  }
  return text;
}

// The modulus answer in Pa.
double BulkModulus(const std::string& text) {
  const driver::ParameterRow& row =
      driver::kParameters[static_cast<int>(driver::Parameter::kElasticModulus)];
  const double modulus =
      static_cast<double>(textio::ParseAnswer(text)) * row.to_si_multiplier / row.to_si_divisor;
  if (!(modulus > 0) || !std::isfinite(modulus)) {
    throw console::Error(
        LocalizedFormat("--modulus %s: expected a modulus above 0", Quoted(text).c_str()));
  }
  return modulus;
}

// pipe,wave_speed_m_s: a row per pipe, a header row first.
std::map<std::string, double> ReadWaveSpeeds(const std::string& path) {
  const std::string text = ReadInput(path, kWaveSpeedFileFormat, "--wave-speeds");
  std::map<std::string, double> speeds;
  size_t from = 0;
  int row = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    from = end + 1;
    ++row;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t comma = line.find(',');
    const std::string id = line.substr(0, comma);
    const std::string value = comma == std::string::npos ? "" : line.substr(comma + 1);
    if (row == 1 && id == "pipe") continue;
    char* stop = nullptr;
    const double speed = std::strtod(value.c_str(), &stop);
    if (id.empty() || value.empty() || *stop != 0 || !(speed > 0)) {
      throw console::Error(
          LocalizedFormat("%s: row %d: wave_speed_m_s %s: expected pipe,speed "
                          "with a speed above 0",
                          path.c_str(), row, Quoted(value).c_str()));
    }
    if (!speeds.emplace(id, speed).second) {
      throw console::Error(
          LocalizedFormat("%s: row %d: pipe %s is given twice", path.c_str(), row, id.c_str()));
    }
  }
  return speeds;
}

// The network file, or a network table and its nodes' table.
network::NetworkModel ReadNetworkModel(const NetworkRunOptions& given) {
  const std::string text = ReadInput(*given.file, kNetworkFileFormat, "--network");
  if (!IsNetworkTable(text)) {
    if (given.nodes) {
      throw console::Error(LocalizedFormat(
          "--nodes belongs to a network table: %s is a network input file, whose nodes are its "
          "own",
          Quoted(*given.file).c_str()));
    }
    return network::ReadNetworkFile(text, *given.file);
  }
  // Without its nodes' table nothing would hold a head: the steady state's refusal would not
  // say where the heads go.
  if (!given.nodes) {
    throw console::Error(LocalizedFormat(
        "--network %s is a network table: its reservoirs' heads and its demands are given in "
        "--nodes FILE.csv (node,demand_m3s,head_m)",
        Quoted(*given.file).c_str()));
  }
  const std::string nodes = ReadInput(*given.nodes, kNetworkFileFormat, "--nodes");
  return ReadNetworkTables({text, *given.file}, TableText{nodes, *given.nodes});
}

struct HeadExtremes {
  double highest = -HUGE_VAL, time_highest = 0, lowest = HUGE_VAL, time_lowest = 0;
  void Follow(double head, double time) {
    if (head > highest) {
      highest = head;
      time_highest = time;
    }
    if (head < lowest) {
      lowest = head;
      time_lowest = time;
    }
  }
};

// Follows the run: the engine's envelope at every section, each file node's extremes, the rows
// of WATCH.csv and the progress line.
class NetworkFollower final : public moc::RunObserver {
 public:
  NetworkFollower(const moc::Transient& engine, const PreparedNetwork& prepared,
                  solver::RunObserver* progress, int64_t steps_per_row)
      : engine_(engine),
        prepared_(prepared),
        envelope_(engine),
        progress_(progress),
        steps_per_row_(steps_per_row),
        specific_weight_(engine.network().liquid.SpecificWeight()),
        nodes_(prepared.model.nodes.size()) {
    if (progress_ != nullptr) dummy_ = std::make_unique<pipesurge::Model>();
    watch_csv_ = "t_s";
    for (size_t w = 0; w < prepared.watched_nodes.size(); ++w) {
      if (prepared.watched_nodes[w] >= 0) {
        const std::string& id = prepared.model.nodes[prepared.watched_nodes[w]].id;
        for (const char* column : {".head_m", ".pressure_kPa"})
          watch_csv_ += ',' + textio::CsvCell(id + column);
      } else {
        const network::Link& link = prepared.model.links[prepared.watched_links[w]];
        for (const char* column :
             {".flow_m3_s", ".head_max_m", ".pressure_max_kPa", ".pressure_min_kPa"}) {
          watch_csv_ += ',' + textio::CsvCell(link.id + column);
        }
        if (link.kind == network::LinkKind::kPump)
          watch_csv_ += ',' + textio::CsvCell(link.id + ".speed_rpm");
      }
    }
    watch_csv_ += '\n';
  }

  void AtStart(const moc::StepView& start) override {
    envelope_.AtStart(start);
    Follow(start);
  }
  void AfterStep(const moc::StepView& step) override {
    console::NoteModelTime(static_cast<float>(step.time));
    envelope_.AfterStep(step);
    Follow(step);
    if (progress_ != nullptr) progress_->AfterStep(*dummy_, static_cast<float>(step.time));
  }

  const moc::Envelope& envelope() const { return envelope_; }
  const std::vector<HeadExtremes>& nodes() const { return nodes_; }
  std::string TakeWatchCsv() { return std::move(watch_csv_); }

 private:
  void Follow(const moc::StepView& view) {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      nodes_[i].Follow(network::NodeHead(prepared_.built.nodes[i], engine_, view), view.time);
    }
    if (prepared_.watched_nodes.empty() || steps_ % steps_per_row_ != 0) {
      ++steps_;
      return;
    }
    ++steps_;
    watch_csv_ += textio::CsvConverted(view.time);
    for (size_t w = 0; w < prepared_.watched_nodes.size(); ++w) {
      if (prepared_.watched_nodes[w] >= 0) {
        const int i = prepared_.watched_nodes[w];
        const double head = network::NodeHead(prepared_.built.nodes[i], engine_, view);
        Cells({head, Pressure(i, head) / 1000});
      } else {
        WatchLink(static_cast<size_t>(prepared_.watched_links[w]), view);
      }
    }
    watch_csv_ += '\n';
  }

  double Pressure(int node, double head) const {
    return specific_weight_ * (head - prepared_.model.nodes[node].elevation);
  }

  void Cells(std::initializer_list<double> values) {
    for (double value : values) watch_csv_ += ',' + textio::CsvConverted(value);
  }

  void WatchLink(size_t k, const moc::StepView& view) {
    const network::Link& link = prepared_.model.links[k];
    double flow = 0, head_max = -HUGE_VAL, p_max = -HUGE_VAL, p_min = HUGE_VAL;
    if (const std::vector<int>& pieces = prepared_.built.link_pieces[k]; !pieces.empty()) {
      const std::span<const double> z = engine_.section_elevations();
      for (const int p : pieces) {
        const moc::PipeGrid& cut = engine_.grid().pipes[static_cast<size_t>(p)];
        for (int64_t s = cut.first_section; s <= cut.first_section + cut.reaches; ++s) {
          head_max = std::max(head_max, view.head[s]);
          const double pressure = specific_weight_ * (view.head[s] - z[s]);
          p_max = std::max(p_max, pressure);
          p_min = std::min(p_min, pressure);
        }
      }
      // The flow halfway along a pipe's sections; in the middle piece of one cut by devices.
      const moc::PipeGrid& middle =
          engine_.grid().pipes[static_cast<size_t>(pieces[pieces.size() / 2])];
      flow = view.flow[middle.first_section + middle.reaches / 2];
    } else {
      for (const int i : {link.from_node, link.to_node}) {
        const double head = network::NodeHead(prepared_.built.nodes[i], engine_, view);
        head_max = std::max(head_max, head);
        p_max = std::max(p_max, Pressure(i, head));
        p_min = std::min(p_min, Pressure(i, head));
      }
      flow = network::LinkMachineFlow(prepared_.built, k);
    }
    Cells({flow, head_max, p_max / 1000, p_min / 1000});
    if (link.kind == network::LinkKind::kPump) {
      const auto* pump = dynamic_cast<const moc::Pump*>(network::LinkMachine(prepared_.built, k));
      Cells({pump != nullptr ? pump->speed_rpm() : 0});
    }
  }

  const moc::Transient& engine_;
  const PreparedNetwork& prepared_;
  moc::Envelope envelope_;
  solver::RunObserver* progress_;
  std::unique_ptr<pipesurge::Model> dummy_;  // the progress line reads only the time
  int64_t steps_per_row_;
  int64_t steps_ = 0;
  double specific_weight_;
  std::vector<HeadExtremes> nodes_;
  std::string watch_csv_;
};

// The extremes of every element, in ENVELOPE.csv's order: the nodes, then the links.
std::vector<ElementExtremes> ElementRows(const PreparedNetwork& prepared,
                                         const moc::Transient& engine,
                                         const NetworkFollower& follower) {
  const network::NetworkModel& model = prepared.model;
  const double specific_weight = engine.network().liquid.SpecificWeight();
  std::vector<ElementExtremes> rows;
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const HeadExtremes& e = follower.nodes()[i];
    const double z = model.nodes[i].elevation;
    rows.push_back({model.nodes[i].id, NodeKindName(model.nodes[i].kind), e.highest, e.time_highest,
                    e.lowest, e.time_lowest, specific_weight * (e.highest - z), e.time_highest,
                    specific_weight * (e.lowest - z), e.time_lowest});
  }
  const std::span<const moc::Extremes> sections = follower.envelope().sections();
  for (size_t k = 0; k < model.links.size(); ++k) {
    const network::Link& link = model.links[k];
    ElementExtremes row{link.id, LinkKindName(link.kind)};
    row.head_max = row.pressure_max = -HUGE_VAL;
    row.head_min = row.pressure_min = HUGE_VAL;
    auto take = [&row](double head_max, double t_head_max, double head_min, double t_head_min,
                       double p_max, double t_p_max, double p_min, double t_p_min) {
      if (head_max > row.head_max) row.head_max = head_max, row.head_max_t = t_head_max;
      if (head_min < row.head_min) row.head_min = head_min, row.head_min_t = t_head_min;
      if (p_max > row.pressure_max) row.pressure_max = p_max, row.pressure_max_t = t_p_max;
      if (p_min < row.pressure_min) row.pressure_min = p_min, row.pressure_min_t = t_p_min;
    };
    if (const std::vector<int>& pieces = prepared.built.link_pieces[k]; !pieces.empty()) {
      for (const int p : pieces) {
        const moc::PipeGrid& cut = engine.grid().pipes[static_cast<size_t>(p)];
        for (int64_t s = cut.first_section; s <= cut.first_section + cut.reaches; ++s) {
          const moc::Extremes& e = sections[static_cast<size_t>(s)];
          take(e.highest, e.time_highest, e.lowest, e.time_lowest,
               follower.envelope().HighestPressure(static_cast<size_t>(s)), e.time_highest,
               follower.envelope().LowestPressure(static_cast<size_t>(s)), e.time_lowest);
        }
      }
    } else {
      // A pump's or valve's two nodes; a reservoir's side stands at its surface's head, which
      // at the machine is a pressure over the other node's elevation, not the surface's nothing.
      for (const int i : {link.from_node, link.to_node}) {
        const ElementExtremes& n = rows[static_cast<size_t>(i)];
        const int other = i == link.from_node ? link.to_node : link.from_node;
        if (model.nodes[static_cast<size_t>(i)].kind == network::NodeKind::kReservoir &&
            model.nodes[static_cast<size_t>(other)].kind != network::NodeKind::kReservoir) {
          const double pressure =
              specific_weight * (n.head_max - model.nodes[static_cast<size_t>(other)].elevation);
          take(n.head_max, n.head_max_t, n.head_min, n.head_min_t, pressure, n.head_max_t, pressure,
               n.head_min_t);
          continue;
        }
        take(n.head_max, n.head_max_t, n.head_min, n.head_min_t, n.pressure_max, n.pressure_max_t,
             n.pressure_min, n.pressure_min_t);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

PreparedNetwork PrepareNetwork(const Options& options) {
  const NetworkRunOptions& given = options.network;
  PreparedNetwork prepared;
  prepared.model = ReadNetworkModel(given);
  if (!options.devices) prepared.steady = network::SolveSteadyState(prepared.model);
  network::TransientOptions transient;
  prepared.modulus_answer = ModulusAnswer(options);
  transient.bulk_modulus = BulkModulus(prepared.modulus_answer);
  transient.pressure_dependent_demands = given.PressureDependent();
  transient.vapour_cavities =
      MocPhysics(options.settings).cavitation == moc::CavitationModel::kVapourCavities;
  transient.control_valve_stroke_s = options.settings.Number(Setting::kControlValveStroke);
  for (const EventOption& option : given.events) {
    network::TransientEvent event = option.event;
    if (event.kind == network::TransientEvent::Kind::kDemand) {
      event.value *= prepared.model.options.flow_to_si;
    }
    transient.events.push_back(event);
  }
  if (given.wave_speeds) transient.wave_speeds = ReadWaveSpeeds(*given.wave_speeds);
  if (options.devices) {
    prepared.devices = DevicesOfRun(*options.devices, options.settings);
    transient.devices = &*prepared.devices;
  }
  // The devices in pipes change the steady state; the builder places them again.
  std::vector<network::DeviceSides> device_sides;
  if (prepared.devices) {
    network::SteadyWithDevices steady = network::SolveSteadyStateWithDevices(
        prepared.model, *prepared.devices,
        network::PlaceNetworkDevices(prepared.model, *prepared.devices),
        network::LiquidOf(prepared.model, transient.bulk_modulus));
    prepared.steady = std::move(steady.steady);
    device_sides = std::move(steady.sides);
    transient.device_sides = &device_sides;
  }
  prepared.built = network::BuildTransientNetwork(prepared.model, prepared.steady, transient);
  for (const std::string& id : given.watch) {
    int node = -1, link = -1;
    for (size_t i = 0; i < prepared.model.nodes.size(); ++i) {
      if (prepared.model.nodes[i].id == id) node = static_cast<int>(i);
    }
    for (size_t k = 0; k < prepared.model.links.size(); ++k) {
      if (prepared.model.links[k].id == id) link = static_cast<int>(k);
    }
    if (node < 0 && link < 0) {
      throw console::Error(
          LocalizedFormat("--watch: the network file has no element %s", Quoted(id).c_str()));
    }
    prepared.watched_nodes.push_back(node);
    prepared.watched_links.push_back(node >= 0 ? -1 : link);
  }
  return prepared;
}

void CheckNetworkInput(const Options& options) {
  try {
    PrepareNetwork(options);
  } catch (const console::Error& refusal) {
    throw UsageError(refusal.what(),
                     console::Localized("the network file, its steady state or what the options "
                                        "name in it (README, Networks)"));
  }
}

void RunNetworkOnce(const Options& options, ProgressStyle progress_style) {
  PreparedNetwork prepared = PrepareNetwork(options);
  const StudySettings& settings = options.settings;
  // The engine takes the network; the places of the build stay with the elements it moves.
  moc::Network network = std::move(prepared.built.network);
  const moc::GridSettings grid_settings = MocGridSettings(network, settings);
  std::optional<moc::Transient> made;
  try {
    made.emplace(std::move(network), grid_settings, MocPhysics(settings));
  } catch (const moc::PipeGridError& refusal) {
    std::string id;
    for (size_t k = 0; k < prepared.built.link_pieces.size(); ++k) {
      for (const int p : prepared.built.link_pieces[k]) {
        if (p == refusal.pipe()) id = prepared.model.links[k].id;
      }
    }
    throw console::Error(LocalizedFormat("pipe %s: %s", id.c_str(), refusal.what()));
  }
  moc::Transient& engine = *made;
  const double end = settings.Number(Setting::kEnd);
  CheckMocRunLength(end, engine.grid().time_step);

  std::optional<ProgressDisplay> display;
  console::SystemClock clock;
  std::optional<ProgressLog> log;
  std::optional<RunProgress> progress;
  if (progress_style == ProgressStyle::kLine) {
    display.emplace(STDERR_FILENO);
    progress.emplace(*display, 0, static_cast<float>(end));
  } else if (progress_style == ProgressStyle::kLog) {
    log.emplace(STDERR_FILENO, clock);
    progress.emplace(*log, 0, static_cast<float>(end));
  }
  console::SetActivity(driver::kTransientActivity);
  const int64_t steps = static_cast<int64_t>(std::ceil(end / engine.grid().time_step - 1e-9));
  // DEVICES.csv keeps WATCH.csv's rows.
  const int64_t steps_per_row = std::max<int64_t>(1, (steps + kWatchRows - 1) / kWatchRows);
  NetworkFollower follower(engine, prepared, progress ? &*progress : nullptr, steps_per_row);
  std::optional<DeviceFollower> device_follower;
  moc::RunObserver* observer = &follower;
  if (prepared.devices) {
    observer = &device_follower.emplace(
        engine, *prepared.devices, prepared.built,
        static_cast<double>(steps_per_row) * engine.grid().time_step, follower);
  }
  engine.Start(network::SteadyStartState(prepared.built, engine), observer);
  engine.Run(end, observer);
  if (display) display->Clear();

  console::SetActivity(driver::kResultsActivity);
  NetworkResults results;
  results.rows = ElementRows(prepared, engine, follower);
  results.rating = RatingPascals(options);
  results.end_time = end;
  results.floor_pressure = engine.physics().vapour_pressure;
  for (size_t n = 0; n < prepared.built.tanks.size(); ++n) {
    const moc::SurgeTank* tank = prepared.built.tanks[n];
    if (tank == nullptr || !tank->tank().emptied_at()) continue;
    results.tanks_emptied.push_back(
        {prepared.model.nodes[static_cast<size_t>(prepared.built.tank_of_node[n])].id,
         *tank->tank().emptied_at()});
  }
  for (const network::MachineStation* station : prepared.built.stations) {
    for (size_t s = 0; station != nullptr && s < station->side_count(); ++s) {
      const network::StationSide& side = station->side(s);
      if (!side.tank || !side.tank->emptied_at()) continue;
      results.tanks_emptied.push_back(
          {prepared.model.nodes[static_cast<size_t>(side.file_node)].id, *side.tank->emptied_at()});
    }
  }
  if (engine.physics().cavitation == moc::CavitationModel::kVapourCavities) {
    const std::span<const moc::Cavity> cavities = engine.cavity_log().cavities();
    results.cavities.emplace(cavities.begin(), cavities.end());
  }
  if (device_follower) results.devices = device_follower->Finish();
  const NetworkFigures figures = ComputeNetworkFigures(prepared, engine, results);

  const std::string& out = options.out_folder();
  filesys::FileCommit commit(out);
  commit.Add("ENVELOPE.csv").Write(NetworkEnvelopeCsv(results.rows));
  if (!prepared.watched_nodes.empty()) commit.Add("WATCH.csv").Write(follower.TakeWatchCsv());
  if (results.devices) commit.Add("DEVICES.csv").Write(DevicesCsv(*results.devices));
  commit.Add("RUN.json")
      .Write(NetworkRunRecordJson(options, prepared, engine, results, figures, PIPESURGE_VERSION));
  commit.Apply();
  console::SetActivity(nullptr);

  std::string shown;
  if (options.summary) {
    std::string folder = out;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (const size_t slash = folder.rfind('/'); slash != std::string::npos)
      folder.erase(0, slash + 1);
    shown = NetworkSweepRow(folder.empty() ? "." : folder, "ok", prepared.modulus_answer, settings,
                            options.network.event_fields, &figures);
  } else if (!options.quiet) {
    shown = NetworkSummaryText(figures);
  }
  ShowAfterCommit(options, shown, out);
}

}  // namespace batch
