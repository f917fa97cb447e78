// A study's run on the characteristics engine.
#include "batch/moc_run.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "batch/run_limits.h"
#include "batch/usage_error.h"
#include "console/error.h"
#include "console/fault_trap.h"
#include "console/message_catalog.h"
#include "moc/steady_start.h"
#include "moc/transient.h"
#include "study/envelope.h"

namespace batch {
namespace {

constexpr const char* kGridRefusalHint = console::Translatable(
    "a larger --wave-speed-tolerance, or the short pipe joined with its neighbour");
constexpr const char* kGridSizeHint =
    console::Translatable("a coarser grid (--reaches, --dx, --step) or a shorter line");

// Follows the engine's run for the study: the envelope at every section (from the first step,
// as the lumped engine's), the segments' state in the model, its samples, and the run's
// observer with the model as the lumped engine leaves it.
class StudyFollower final : public moc::RunObserver {
 public:
  StudyFollower(const moc::Transient& engine, const MocLine& line, pipesurge::Model& model,
                std::vector<int> final_state_rows, double sample_interval,
                solver::RunObserver* progress, study::LineEnvelope& out)
      : engine_(engine),
        line_(line),
        m_(model),
        final_state_rows_(std::move(final_state_rows)),
        sample_interval_(sample_interval),
        progress_(progress),
        out_(out),
        specific_weight_(engine.network().liquid.SpecificWeight()),
        closure_start_(study::ClosureStart(model)),
        rows_(static_cast<int>(line.segment_outlet_node.size()) - 1),
        middle_row_(std::max(static_cast<int>(std::nearbyint(rows_ / 2.0)), 1)) {
    const moc::Grid& grid = engine.grid();
    for (size_t i = 1; i < line.segment_outlet_node.size(); ++i) {
      const int last_pipe = line.segment_outlet_node[i] - 1;
      const moc::PipeGrid& cut = grid.pipes[static_cast<size_t>(last_pipe)];
      segment_outlet_section_.push_back(cut.first_section + cut.reaches);
    }
  }

  void AtStart(const moc::StepView& start) override {
    Follow(start);
    Sample(start);
  }

  void AfterStep(const moc::StepView& step) override {
    const float t = static_cast<float>(step.time);
    console::NoteModelTime(t);
    Follow(step);
    const size_t sections = step.head.size();
    std::vector<study::NodeExtremes>& nodes = out_.nodes;
    const std::span<const double> z = engine_.section_elevations();
    const bool first = nodes.empty();
    if (first) nodes.resize(sections);
    for (size_t s = 0; s < sections; ++s) {
      const float p = static_cast<float>(specific_weight_ * (step.head[s] - z[s]));
      const float q = static_cast<float>(step.flow[s]);
      study::NodeExtremes& e = nodes[s];
      if (first) {
        e = {p, t, p, t, t, q, q};
        continue;
      }
      if (p > e.p_max) {
        e.p_max = p;
        e.t_p_max = t;
      }
      if (p <= e.p_min) e.t_p_min_last = t;
      if (p < e.p_min) {
        e.p_min = p;
        e.t_p_min = t;
      }
      e.q_max = std::max(e.q_max, q);
      e.q_min = std::min(e.q_min, q);
    }
    // The valve first acts at its closure start, so a step that ends before it saw it open.
    if (t < closure_start_) {
      out_.before_closing = {
          true, t, static_cast<float>(step.flow[sections - 1]),
          static_cast<float>(specific_weight_ *
                             (step.head[static_cast<size_t>(out_.valve_point - 1)] -
                              z[static_cast<size_t>(out_.valve_point - 1)]))};
    }
    out_.last_step_end = t;
    if (step.time + 1e-9 * sample_interval_ >= next_sample_) Sample(step);
    if (progress_ != nullptr) progress_->AfterStep(m_, t);
  }

 private:
  // A row's state as the lumped engine keeps a segment's: its flow at the outlet of its last
  // piece, the pressure at its outlet node behind the fittings (P200 behind the valve) and at
  // its inlet the previous row's outlet pressure, the supply's for the first.
  float NodePressure(const moc::StepView& view, int node) const {
    const size_t k = static_cast<size_t>(node);
    return static_cast<float>(specific_weight_ *
                              (view.node_head[k] - engine_.network().nodes[k].elevation));
  }
  float RowFlow(const moc::StepView& view, int row) const {
    return static_cast<float>(
        view.flow[static_cast<size_t>(segment_outlet_section_[static_cast<size_t>(row) - 1])]);
  }
  float RowOutletPressure(const moc::StepView& view, int row) const {
    return row == rows_ ? m_.P200
                        : NodePressure(view, line_.segment_outlet_node[static_cast<size_t>(row)]);
  }
  float RowInletPressure(const moc::StepView& view, int row) const {
    return NodePressure(view, line_.segment_outlet_node[static_cast<size_t>(row) - 1]);
  }

  // The final-state rows in the model's segments.
  void Follow(const moc::StepView& view) {
    for (size_t i = 0; i < final_state_rows_.size(); ++i) {
      const int row = final_state_rows_[i];
      m_.SegmentFlow[i + 1] = RowFlow(view, row);
      m_.InletPressure[i + 1] = RowInletPressure(view, row);
      m_.OutletPressure[i + 1] = RowOutletPressure(view, row);
    }
    m_.ModelTime = static_cast<float>(view.time);
  }

  // The three places of the lumped engine's samples: behind the first row, behind the middle
  // one, in front of the last.
  void Sample(const moc::StepView& view) {
    if (m_.SampleCount >= pipesurge::kMaxSamples) return;
    const int r = ++m_.SampleCount;
    m_.SampleTime[r] = static_cast<float>(view.time);
    m_.SampleQ1[r] = RowFlow(view, 1);
    m_.SampleQ2[r] = RowFlow(view, middle_row_);
    m_.SampleQ3[r] = RowFlow(view, rows_);
    m_.SampleP1[r] = RowOutletPressure(view, 1);
    m_.SampleP2[r] = RowOutletPressure(view, middle_row_);
    m_.SampleP3[r] = RowInletPressure(view, rows_);
    next_sample_ += sample_interval_;
  }

  const moc::Transient& engine_;
  const MocLine& line_;
  pipesurge::Model& m_;
  std::vector<int> final_state_rows_;  // the model's segment i is row final_state_rows_[i − 1]
  double sample_interval_;
  solver::RunObserver* progress_;
  study::LineEnvelope& out_;
  double specific_weight_;
  double closure_start_;  // s, study::ClosureStart
  int rows_;
  int middle_row_;
  std::vector<int64_t> segment_outlet_section_;  // of each row, from row 1
  double next_sample_ = 0;
};

// The start at rest: the pressures of the segment files, linear along each segment.
moc::LineState RestState(const moc::Transient& engine, const MocLine& line,
                         const StudyLine& segments) {
  const moc::Grid& grid = engine.grid();
  const moc::Network& network = engine.network();
  const double specific_weight = network.liquid.SpecificWeight();
  const std::span<const double> z = engine.section_elevations();
  moc::LineState state;
  state.head.resize(static_cast<size_t>(grid.section_count));
  state.flow.assign(static_cast<size_t>(grid.section_count), 0);
  state.node_head.resize(network.nodes.size());
  std::vector<double> segment_length(static_cast<size_t>(segments.count()) + 1, 0);
  for (size_t p = 0; p < network.pipes.size(); ++p) {
    segment_length[static_cast<size_t>(line.origins[p].segment)] += network.pipes[p].length;
  }
  double along = 0;  // in the segment, to the pipe's inlet
  for (size_t p = 0; p < network.pipes.size(); ++p) {
    const int i = line.origins[p].segment;
    // A device's node may cut a piece in two: the segment begins where its first pipe does.
    if (p == 0 || line.origins[p - 1].segment != i) along = 0;
    const moc::PipeGrid& cut = grid.pipes[p];
    for (int64_t s = cut.first_section; s <= cut.first_section + cut.reaches; ++s) {
      const double share =
          (along + engine.SectionDistance(static_cast<int>(p), s)) / segment_length[i];
      const LineSegment& segment = segments.segments[static_cast<size_t>(i) - 1];
      const double pressure = segment.inlet_pressure +
                              (double{segment.outlet_pressure} - segment.inlet_pressure) * share;
      state.head[static_cast<size_t>(s)] = z[static_cast<size_t>(s)] + pressure / specific_weight;
    }
    along += network.pipes[p].length;
    const int to = network.pipes[p].to_node;
    state.node_head[static_cast<size_t>(to)] =
        state.head[static_cast<size_t>(cut.first_section + cut.reaches)];
    if (p == 0) state.node_head[0] = state.head[static_cast<size_t>(cut.first_section)];
  }
  return state;
}

// The envelope's places: chainage and the three sampled points, node i section i − 1.
void Place(const moc::Transient& engine, const MocLine& line, int segment_count,
           study::LineEnvelope& envelope) {
  const moc::Grid& grid = engine.grid();
  const std::span<const double> z = engine.section_elevations();
  double along = 0;
  for (size_t p = 0; p < engine.network().pipes.size(); ++p) {
    const moc::PipeGrid& cut = grid.pipes[p];
    for (int64_t s = cut.first_section; s <= cut.first_section + cut.reaches; ++s) {
      envelope.chainages.push_back(along + engine.SectionDistance(static_cast<int>(p), s));
      envelope.elevations.push_back(static_cast<float>(z[static_cast<size_t>(s)]));
    }
    along += engine.network().pipes[p].length;
  }
  envelope.specific_weight = engine.network().liquid.SpecificWeight();
  // The inlet section of the pipe after a segment's outlet node, behind its fittings: the place
  // of the lumped engine's node; the last section for a line of one segment.
  auto behind_segment = [&](int i) {
    if (i >= segment_count) return static_cast<int>(grid.section_count);
    const int pipe = line.segment_outlet_node[static_cast<size_t>(i)];
    return static_cast<int>(grid.pipes[static_cast<size_t>(pipe)].first_section) + 1;
  };
  envelope.first_point = behind_segment(1);
  envelope.middle_point =
      behind_segment(std::max(static_cast<int>(std::nearbyint(segment_count / 2.0)), 1));
  envelope.valve_point = behind_segment(std::max(segment_count - 1, 1));
}

}  // namespace

moc::PhysicsSettings MocPhysics(const StudySettings& settings) {
  moc::PhysicsSettings physics;
  if (settings.Word(Setting::kFriction) == "unsteady") {
    physics.friction = moc::FrictionModel::kUnsteady;
  }
  if (settings.Word(Setting::kCavitation) == "dvcm") {
    physics.cavitation = moc::CavitationModel::kVapourCavities;
  }
  return physics;
}

moc::GridSettings MocGridSettings(const moc::Network& network, const StudySettings& settings) {
  moc::GridSettings grid;
  grid.wave_speed_tolerance = settings.Number(Setting::kWaveSpeedTolerance) / 100;
  grid.reaches = static_cast<int>(settings.Number(Setting::kReaches));
  double soonest = INFINITY;  // s, the shortest crossing of a pipe
  double fastest = 0;         // m/s, the highest wave speed, which makes the longest reaches
  for (const moc::Pipe& pipe : network.pipes) {
    const double wave_speed = moc::WaveSpeed(network.liquid, pipe);
    soonest = std::min(soonest, pipe.length / wave_speed);
    fastest = std::max(fastest, wave_speed);
  }
  auto at_least = [&](double needed) {
    grid.reaches = std::max(grid.reaches, static_cast<int>(std::min(needed, 1e9)));
  };
  if (settings.Given(Setting::kStep)) {
    at_least(std::ceil(soonest / settings.Number(Setting::kStep) - 1e-9));
  }
  if (settings.Given(Setting::kDx)) {
    // A reach is a·Δt with a within the tolerance of the pipe's own: the step that keeps the
    // fastest pipe's reaches within --dx after its adjustment.
    const double step = settings.Number(Setting::kDx) / (fastest * (1 + grid.wave_speed_tolerance));
    at_least(std::ceil(soonest / step - 1e-9));
  }
  return grid;
}

MocRun RunMoc(const Options& options, const StudyLine& segments, pipesurge::Model& m,
              double sample_interval, solver::RunObserver* progress) {
  MocLine line = MakeMocLine(segments, m, options);
  std::optional<LineDevices> devices;
  if (options.devices) devices = PlaceStudyDevices(line, *options.devices, options.settings);
  const moc::GridSettings grid_settings = MocGridSettings(line.network, options.settings);
  std::vector<double> lengths;
  for (const moc::Pipe& pipe : line.network.pipes) lengths.push_back(pipe.length);
  std::optional<moc::Transient> made;
  try {
    made.emplace(std::move(line.network), grid_settings, MocPhysics(options.settings));
  } catch (const moc::PipeGridError& refusal) {
    const PipeOrigin& origin = line.origins[static_cast<size_t>(refusal.pipe())];
    // The line and the settings decide it before anything is computed: a usage refusal.
    throw UsageError(console::LocalizedFormat("segment %d, piece %d: %s", origin.segment,
                                              origin.piece, refusal.what()),
                     console::Localized(kGridRefusalHint));
  } catch (const moc::GridSizeError& refusal) {
    throw UsageError(refusal.what(), console::Localized(kGridSizeHint));
  }
  moc::Transient& engine = *made;
  CheckMocRunLength(double{m.RunSetting[2]} - m.RunSetting[1], engine.grid().time_step);

  MocRun run;
  run.grid = engine.grid();
  run.origins = line.origins;
  run.pipe_lengths = std::move(lengths);
  Place(engine, line, segments.count(), run.envelope);
  run.final_state_rows = FinalStateRows(segments.count());

  m.SampleCount = 0;
  StudyFollower follower(engine, line, m, run.final_state_rows, sample_interval, progress,
                         run.envelope);
  std::optional<DeviceFollower> device_follower;
  moc::RunObserver* observer = &follower;
  if (devices) observer = &device_follower.emplace(engine, *devices, sample_interval, follower);
  if (options.settings.SteadyStart()) {
    moc::StartFromSteadyFlow(engine, observer);
  } else {
    engine.Start(RestState(engine, line, segments), observer);
  }
  engine.Run(double{m.RunSetting[2]} - m.RunSetting[1], observer);
  if (device_follower) run.devices = device_follower->Finish();

  study::LineFacts& facts = run.facts;
  double travel = 0;
  for (size_t p = 0; p < run.grid.pipes.size(); ++p) {
    facts.length += run.pipe_lengths[p];
    travel += run.pipe_lengths[p] / run.grid.pipes[p].adjusted_wave_speed;
  }
  // The line's wave speed: its length over the time a wave takes along it.
  facts.wave_speed = facts.length / travel;
  facts.reflection_time = 2 * travel;
  facts.valve_area = engine.network().pipes.back().Area();
  facts.density = m.Density;
  facts.closing_time = static_cast<float>(study::ClosureStart(m));
  facts.shut_time = study::ShutTime(m);
  if (engine.physics().cavitation == moc::CavitationModel::kVapourCavities) {
    const std::span<const moc::Cavity> cavities = engine.cavity_log().cavities();
    run.cavities.emplace(cavities.begin(), cavities.end());
  }
  return run;
}

}  // namespace batch
