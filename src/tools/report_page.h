// REPORT.html as text: one self-contained page (its style inline, its pictures inline SVG, no
// script, no link outside the folder but the relative ones to its files), readable offline and
// printed on A4 by its print style. The warnings stand first and in colour.
#pragma once

#include <string>
#include <vector>

#include "textio/csv.h"
#include "tools/run_folder.h"

namespace tools {

inline constexpr char kReportName[] = "REPORT.html";

// What the page is about, at its top: the pipeline, the case (the folder's name), when it was
// run, by which program and engine.
struct TitleBlock {
  std::string pipeline;
  std::string case_name;
  std::string date;
  std::string program;  // with its version
  std::string engine;
};

struct Picture {
  std::string name;  // the picture's file name had it been drawn to a file: "profile.svg"
  std::string svg;   // the <svg> element
};

// A run folder's page. `files` are the folder's files to link, by name.
std::string RunReportHtml(const TitleBlock& title, const std::string& folder, const RunFolder& run,
                          const std::vector<Picture>& pictures,
                          const std::vector<std::string>& files);

struct SweepPage {
  TitleBlock title;
  std::string folder;
  std::vector<textio::CsvRecord> table;  // SWEEP.csv, its header first
  std::vector<bool> scenario_report;     // per row after the header: its REPORT.html written
  std::vector<Picture> pictures;
  std::string picture_problem;  // why there is no picture, when there is none
};

std::string SweepReportHtml(const SweepPage& page);

}  // namespace tools
