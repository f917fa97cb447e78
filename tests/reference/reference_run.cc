// reference_run FOLDER ANSWERS [END_TIME] [--dump FILE]
//
// The oracle: loads trub1.bas .. trub100.bas from FOLDER and the seven answers (one per line)
// from ANSWERS the way the program does, then runs its own transient and writes its own
// REZULT.BAS and AUDAR.BAS into the current folder. Loading, the dialog's conversions and the
// coefficients are the program's own code; everything after them is written anew here.
//
// END_TIME (seconds) shortens the run. --dump writes the raw bits of every stage's values, one
// line per segment and evaluation, to find the first value in which two runs part.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/answer_editor.h"
#include "console/error.h"
#include "driver/segment_coefficients.h"
#include "driver/segment_loader.h"
#include "filesys/file_source.h"
#include "model/model.h"
#include "reference_text.h"
#include "reference_transient.h"
#include "textio/number_store.h"
#include "textio/number_syntax.h"

namespace {

using pipesurge::Model;
using reference::Ext;

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "reference_run: " << message << "\n";
  std::exit(1);
}

float StoredAnswer(const std::string& answer) {
  const std::optional<float> value = textio::StoreReal(textio::ParseAnswer(answer));
  if (!value) Fail("answer too large for a real: " + answer);
  return *value;
}

float Converted(Ext value) {
  const std::optional<float> stored = textio::StoreReal(value);
  if (!stored) Fail("converted answer too large for a real");
  return *stored;
}

// The seven answers, each converted to SI units as soon as it is stored.
void SetParameters(Model& m, const std::string& answers_file) {
  std::ifstream in(answers_file, std::ios::binary);
  if (!in) Fail("cannot read " + answers_file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, console::kMaxAnswerLength));
  }
  lines.resize(7);  // a missing answer is an empty one
  m.P100 = StoredAnswer(lines[0]);
  m.P100 = Converted(Ext{m.P100} * 1000);
  m.PressureRiseTime = StoredAnswer(lines[1]);
  m.P200 = StoredAnswer(lines[2]);
  m.P200 = Converted(Ext{m.P200} * 1000);
  m.ValveClosingTime = StoredAnswer(lines[3]);
  m.Gravity = static_cast<float>(9.81);
  m.Density = StoredAnswer(lines[4]);
  m.KinematicViscosity = StoredAnswer(lines[5]);
  m.KinematicViscosity = Converted(Ext{m.KinematicViscosity} / 10000);
  m.ElasticModulus = StoredAnswer(lines[6]);
  m.ElasticModulus = Converted(Ext{m.ElasticModulus} * 1000000);
  if (m.Density == 0 || m.KinematicViscosity == 0) Fail("density and viscosity must not be 0");
}

void WriteFile(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) Fail(std::string("cannot write ") + name);
}

constexpr const char* kLineEnd = "\r\n";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ResultTable(const Model& m) {
  std::string out = Quoted("      k           Q          P1          P2    ") + kLineEnd;
  for (int i = 1; i <= m.SegmentCount; ++i) {
    out += reference::Picture(i, 7, 4);
    out += reference::Picture(Ext{m.SegmentFlow[i]} * 1000, 7, 4);
    out += reference::Picture(Ext{m.InletPressure[i]} / 1000, 7, 4);
    out += reference::Picture(Ext{m.OutletPressure[i]} / 1000, 7, 4);
    out += kLineEnd;
  }
  return out;
}

std::string SeriesTable(const Model& m) {
  std::string out =
      Quoted("     t        Q1        Q2        Q3        P1        P2        P3         k") +
      kLineEnd;
  for (int r = 1; r <= m.SampleCount; ++r) {
    out += reference::Picture(m.SampleTime[r], 6, 3);
    out += reference::Picture(Ext{m.SampleQ1[r]} * 1000, 6, 3);
    out += reference::Picture(Ext{m.SampleQ2[r]} * 1000, 6, 3);
    out += reference::Picture(Ext{m.SampleQ3[r]} * 1000, 6, 3);
    out += reference::Picture(Ext{m.SampleP1[r]} / 1000, 6, 3);
    out += reference::Picture(Ext{m.SampleP2[r]} / 1000, 6, 3);
    out += reference::Picture(Ext{m.SampleP3[r]} / 1000, 6, 3);
    out += reference::Picture(r, 6, 3);
    out += kLineEnd;
  }
  return out;
}

uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string dump_file;
  for (size_t k = 0; k < args.size(); ++k) {
    if (args[k] == "--dump" && k + 1 < args.size()) {
      dump_file = args[k + 1];
      args.erase(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(k) + 2);
      break;
    }
  }
  if (args.size() != 2 && args.size() != 3) {
    Fail("usage: reference_run FOLDER ANSWERS [END_TIME] [--dump FILE]");
  }

  Model m;
  m.RunSetting[1] = 0;
  m.RunSetting[2] = static_cast<float>(10.1);
  m.RunSetting[3] = static_cast<float>(0.0001);
  if (args.size() == 3) m.RunSetting[2] = StoredAnswer(args[2]);
  m.XRMAX = 100;

  try {
    filesys::FolderFiles files(args[0]);
    driver::LoadSegments(m, files);
    m.SegmentCount = m.XRMAX;
    SetParameters(m, args[1]);
    driver::DeriveSegmentCoefficients(m);
  } catch (const console::Error& error) {
    Fail(error.what());
  }

  std::FILE* dump = nullptr;
  if (!dump_file.empty()) {
    dump = std::fopen(dump_file.c_str(), "w");
    if (dump == nullptr) Fail("cannot write " + dump_file);
  }
  long step = 0;
  reference::EvaluationProbe probe;
  if (dump != nullptr) {
    probe = [&](const Model& model, int stage, float stage_time) {
      if (stage == 1) ++step;
      for (int i = 1; i <= model.SegmentCount; ++i) {
        std::fprintf(dump,
                     "step %ld stage %d t %08" PRIx32 " i %d Q %08" PRIx32 " S %08" PRIx32
                     " hf %08" PRIx32 " pin %08" PRIx32 " pout %08" PRIx32 " dQ %08" PRIx32 "\n",
                     step, stage, Bits(stage_time), i, Bits(model.StageFlow[i]),
                     Bits(model.SegmentResistance[i]), Bits(model.FrictionHeadLoss[i]),
                     Bits(model.InletPressure[i]), Bits(model.OutletPressure[i]),
                     Bits(model.FlowDerivative[i]));
      }
    };
  }
  reference::IntegrateTransient(m, m.ModelTime, m.SegmentCount, probe);
  if (dump != nullptr) std::fclose(dump);

  WriteFile("REZULT.BAS", ResultTable(m));
  WriteFile("AUDAR.BAS", SeriesTable(m));
  std::printf("final time%s\n", reference::FreeForm(m.ModelTime).c_str());
  return 0;
}
