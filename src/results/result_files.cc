// The result files.
#include "results/result_files.h"

#include "filesys/paths.h"
#include "model/extended.h"
#include "textio/file_output.h"
#include "textio/picture.h"

namespace results {
namespace {

using pipesurge::Ext;
using textio::FormatPicture;

constexpr textio::Picture kRezultPicture = "#######.####";
constexpr textio::Picture kAudarPicture = "######.###";

void Put(filesys::ReplacementFile& file, Ext value, textio::Picture picture) {
  textio::WriteText(file, FormatPicture(value, picture).view());
}

// One line per segment 1..SegmentCount: k, Q, P1 (inlet), P2 (outlet), "#######.####" each.
void WriteRezult(const pipesurge::Model& m, filesys::ReplacementFile& file) {
  textio::WriteQuoted(file, "      k           Q          P1          P2    ");
  textio::WriteLineEnd(file);
  for (int i = 1; i <= m.SegmentCount; ++i) {
    Put(file, i, kRezultPicture);
    Put(file, Ext{m.SegmentFlow[i]} * 1000, kRezultPicture);
    Put(file, Ext{m.InletPressure[i]} / 1000, kRezultPicture);
    Put(file, Ext{m.OutletPressure[i]} / 1000, kRezultPicture);
    textio::WriteLineEnd(file);
  }
}

// One line per sample 1..SampleCount: t, Q1, Q2, Q3, P1, P2, P3, k, "######.###" each.
void WriteAudar(const pipesurge::Model& m, filesys::ReplacementFile& file) {
  textio::WriteQuoted(
      file, "     t        Q1        Q2        Q3        P1        P2        P3         k");
  textio::WriteLineEnd(file);
  for (int r = 1; r <= m.SampleCount; ++r) {
    Put(file, m.SampleTime[r], kAudarPicture);
    Put(file, Ext{m.SampleQ1[r]} * 1000, kAudarPicture);
    Put(file, Ext{m.SampleQ2[r]} * 1000, kAudarPicture);
    Put(file, Ext{m.SampleQ3[r]} * 1000, kAudarPicture);
    Put(file, Ext{m.SampleP1[r]} / 1000, kAudarPicture);
    Put(file, Ext{m.SampleP2[r]} / 1000, kAudarPicture);
    Put(file, Ext{m.SampleP3[r]} / 1000, kAudarPicture);
    Put(file, r, kAudarPicture);
    textio::WriteLineEnd(file);
  }
}

}  // namespace

void AddResultFiles(const pipesurge::Model& model, filesys::FileCommit& commit) {
  WriteRezult(model, commit.Add("REZULT.BAS"));
  WriteAudar(model, commit.Add("AUDAR.BAS"));
}

void WriteResultFiles(const pipesurge::Model& model, const std::string& folder) {
  filesys::FileCommit commit(folder);
  AddResultFiles(model, commit);
  commit.Apply();
}

}  // namespace results
