// A study's run on the characteristics engine: the segment files' line on its grid, from rest or
// the steady flow, followed by the same observer of a run as the lumped engine's (the progress
// line), and read back into what the study's files take of a run: the model's result tables
// (the final state of every segment, the sampled series at the same three places) and an
// envelope at every grid section.
#pragma once

#include <optional>
#include <vector>

#include "batch/device_series.h"
#include "batch/moc_line.h"
#include "batch/options.h"
#include "batch/study_line.h"
#include "moc/cavities.h"
#include "moc/grid.h"
#include "moc/physics_settings.h"
#include "model/model.h"
#include "solver/integrate_transient.h"
#include "study/line_envelope.h"
#include "study/run_figures.h"

namespace batch {

struct MocRun {
  study::LineEnvelope envelope;  // node i is grid section i − 1
  study::LineFacts facts;
  moc::Grid grid;
  std::vector<PipeOrigin> origins;  // of each pipe of the grid
  std::vector<double> pipe_lengths;
  // The rows of the line whose final state the model's segments 1 … SegmentCount hold.
  std::vector<int> final_state_rows;
  // With vapour cavities (--cavitation dvcm): every cavity of the run, in the order they opened.
  std::optional<std::vector<moc::Cavity>> cavities;
  std::optional<DeviceSeries> devices;  // with --devices
};

// The engine's physics from the study's settings: --friction and --cavitation.
moc::PhysicsSettings MocPhysics(const StudySettings& settings);

// The grid's settings from the study's: the tolerance, the reaches, and with --step or --dx
// given at least the reaches that keep the grid's step, or every reach's length, within it.
moc::GridSettings MocGridSettings(const moc::Network& network, const StudySettings& settings);

// Runs the line with the parameters and run settings of a prepared model from its start time to
// its end. The model's SegmentFlow, InletPressure and OutletPressure end as the final state of
// the rows FinalStateRows lists, in its segments 1 … their count (the model's SegmentCount), and
// its sampled series hold a sample every `sample_interval` s. Throws UsageError for a grid it
// cannot make (naming the segment, piece and pipe), console::Error for a line the engine cannot
// take or no steady flow.
MocRun RunMoc(const Options& options, const StudyLine& segments, pipesurge::Model& model,
              double sample_interval, solver::RunObserver* progress);

}  // namespace batch
