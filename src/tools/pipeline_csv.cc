// The pipeline table's columns and cells.
#include "tools/pipeline_csv.h"

#include "console/cp866.h"
#include "textio/csv.h"
#include "tools/shortest_number.h"

namespace tools {
namespace {

using driver::SegmentValue;
using pipesurge::kMaxPartsPerSegment;
using pipesurge::Model;

constexpr char kTextMark = '\'';

bool BeginsAsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Cells as they stand, comma-separated, with the line end.
std::string Row(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    line += cells[i];
  }
  return line + '\n';
}

}  // namespace

const std::vector<std::string>& CsvColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names = {"segment",       "title",       "title_number",
                                      "fitting_count", "piece_count", "reference_piece"};
    for (int k = 1; k <= kMaxPartsPerSegment; ++k) {
      const std::string piece = "piece" + std::to_string(k);
      names.push_back(piece + "_length_m");
      names.push_back(piece + "_diameter_m");
      names.push_back(piece + "_roughness_m");
    }
    for (int j = 1; j <= kMaxPartsPerSegment; ++j) {
      const std::string fitting = "fitting" + std::to_string(j);
      names.push_back(fitting + "_loss_coefficient");
      names.push_back(fitting + "_diameter_m");
    }
    for (const char* tail :
         {"inlet_elevation_m", "outlet_elevation_m", "inlet_pressure_Pa", "outlet_pressure_Pa"}) {
      names.push_back(tail);
    }
    return names;
  }();
  return columns;
}

int CsvColumn(const driver::SegmentField& field) {
  constexpr int kFirstPiece = 6;
  constexpr int kFirstFitting = kFirstPiece + 3 * kMaxPartsPerSegment;
  constexpr int kFirstTail = kFirstFitting + 2 * kMaxPartsPerSegment;
  const int value = static_cast<int>(field.value);
  switch (field.value) {
    case SegmentValue::kTitleNumber:
    case SegmentValue::kFittingCount:
    case SegmentValue::kPieceCount:
    case SegmentValue::kReferencePiece:
      return 2 + value;
    case SegmentValue::kPieceLength:
    case SegmentValue::kPieceDiameter:
    case SegmentValue::kPieceRoughness:
      return kFirstPiece + 3 * (field.part - 1) + value -
             static_cast<int>(SegmentValue::kPieceLength);
    case SegmentValue::kFittingLossCoefficient:
    case SegmentValue::kFittingDiameter:
      return kFirstFitting + 2 * (field.part - 1) + value -
             static_cast<int>(SegmentValue::kFittingLossCoefficient);
    case SegmentValue::kInletElevation:
    case SegmentValue::kOutletElevation:
    case SegmentValue::kInletPressure:
    case SegmentValue::kOutletPressure:
      return kFirstTail + value - static_cast<int>(SegmentValue::kInletElevation);
  }
  return kCsvColumnCount;
}

std::string TitleCell(std::string_view title_utf8) {
  if (!BeginsAsFormula(title_utf8) && !title_utf8.starts_with(kTextMark)) {
    return std::string(title_utf8);
  }
  return kTextMark + std::string(title_utf8);
}

std::string_view TitleFromCell(std::string_view cell) {
  if (cell.size() >= 2 && cell.front() == kTextMark &&
      (BeginsAsFormula(cell.substr(1)) || cell[1] == kTextMark)) {
    cell.remove_prefix(1);
  }
  return cell;
}

std::string PipelineToCsv(const Pipeline& pipeline) {
  const Model& m = *pipeline.model;
  std::string csv = Row(CsvColumns());
  for (int n = 1; n <= kSegments; ++n) {
    std::vector<std::string> cells = {
        std::to_string(n),
        textio::CsvCell(TitleCell(console::Cp866ToUtf8(pipeline.titles[n]))),
        std::to_string(pipeline.title_numbers[n]),
        std::to_string(m.FittingCount[n]),
        std::to_string(m.PieceCount[n]),
        std::to_string(m.ReferencePiece[n])};
    for (int k = 1; k <= kMaxPartsPerSegment; ++k) {
      const bool present = k <= m.PieceCount[n];
      cells.push_back(present ? ShortestText(m.PieceLength[n][k]) : "");
      cells.push_back(present ? ShortestText(m.PieceDiameter[n][k]) : "");
      cells.push_back(present ? ShortestText(m.PieceRoughness[n][k]) : "");
    }
    for (int j = 1; j <= kMaxPartsPerSegment; ++j) {
      const bool present = j <= m.FittingCount[n];
      cells.push_back(present ? ShortestText(m.FittingLossCoefficient[n][j]) : "");
      cells.push_back(present ? ShortestText(m.FittingDiameter[n][j]) : "");
    }
    for (float value :
         {m.InletElevation[n], m.OutletElevation[n], m.InletPressure[n], m.OutletPressure[n]}) {
      cells.push_back(ShortestText(value));
    }
    csv += Row(cells);
  }
  return csv;
}

}  // namespace tools
