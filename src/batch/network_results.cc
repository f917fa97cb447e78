// A network run's extremes, figures and warnings by element.
#include "batch/network_results.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "console/message_catalog.h"
#include "study/device_facts.h"
#include "study/texts.h"
#include "textio/csv.h"

namespace batch {
namespace {

using console::Localized;
using console::LocalizedFormat;

// An element at the floor: its lowest pressure within this of it (Pa).
constexpr double kFloorMargin = 1;
// The elements a warning names before "…".
constexpr size_t kNamed = 10;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string Kpa(double pa) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", pa / 1000);
  return text;
}

std::string Named(const NetworkResults& results, const std::vector<size_t>& rows) {
  std::string names;
  for (size_t k = 0; k < rows.size() && k < kNamed; ++k) {
    if (k > 0) names += ", ";
    names += results.rows[rows[k]].id;
  }
  if (rows.size() > kNamed) names += ", …";
  return names;
}

// Where a cavity lies: its pipe's id and the distance from the pipe's inlet, its node's, or the
// side of a pump or valve by the link's id.
std::string CavityPlace(const PreparedNetwork& prepared, const moc::Transient& engine,
                        const moc::Cavity& cavity) {
  if (cavity.pipe >= 0) {
    for (size_t k = 0; k < prepared.built.link_pieces.size(); ++k) {
      double before = 0;  // m: the pieces before the cavity's, of a pipe cut by devices
      for (const int p : prepared.built.link_pieces[k]) {
        if (p == cavity.pipe) {
          return LocalizedFormat(
              "pipe %s, %s m from its start", prepared.model.links[k].id.c_str(),
              Number(before + engine.SectionDistance(cavity.pipe, cavity.section)).c_str());
        }
        before += engine.network().pipes[static_cast<size_t>(p)].length;
      }
    }
  }
  for (size_t i = 0; i < prepared.built.nodes.size(); ++i) {
    const network::NodeInEngine& node = prepared.built.nodes[i];
    if (node.where == network::NodeInEngine::Where::kNode && node.node == cavity.node) {
      return LocalizedFormat("node %s", prepared.model.nodes[i].id.c_str());
    }
  }
  for (size_t k = 0; k < prepared.built.link_node.size(); ++k) {
    if (prepared.built.link_node[k] != cavity.node) continue;
    const char* id = prepared.model.links[k].id.c_str();
    if (cavity.side < 0) return LocalizedFormat("node %s", id);
    const char* kind = Localized(engine.network().nodes[cavity.node].element->Name());
    return cavity.side == 0 ? LocalizedFormat("%s %s, upstream side", kind, id)
                            : LocalizedFormat("%s %s, downstream side", kind, id);
  }
  for (size_t d = 0; d < prepared.built.device_node.size(); ++d) {
    const network::DevicePlace& place = prepared.built.device_places[d];
    if (prepared.built.device_node[d] == cavity.node && place.pipe >= 0) {
      return LocalizedFormat("pipe %s, %s m from its start",
                             prepared.model.links[static_cast<size_t>(place.pipe)].id.c_str(),
                             Number(place.at_m).c_str());
    }
  }
  return "";
}

}  // namespace

const char* NodeKindName(network::NodeKind kind) {
  switch (kind) {
    case network::NodeKind::kJunction:
      return console::Translatable("junction");
    case network::NodeKind::kReservoir:
      return console::Translatable("reservoir");
    case network::NodeKind::kTank:
      return console::Translatable("tank");
  }
  return "";
}

const char* LinkKindName(network::LinkKind kind) {
  switch (kind) {
    case network::LinkKind::kPipe:
      return console::Translatable("pipe");
    case network::LinkKind::kPump:
      return console::Translatable("pump");
    case network::LinkKind::kValve:
      return console::Translatable("valve");
  }
  return "";
}

NetworkFigures ComputeNetworkFigures(const PreparedNetwork& prepared, const moc::Transient& engine,
                                     const NetworkResults& results) {
  NetworkFigures figures;
  figures.results = &results;
  const std::vector<ElementExtremes>& rows = results.rows;
  // A reservoir's pressure is its surface's, held at nothing: the extremes are the others'.
  const char* reservoir = NodeKindName(network::NodeKind::kReservoir);
  figures.highest = figures.lowest = rows.size();
  for (size_t r = 0; r < rows.size(); ++r) {
    if (std::string_view(rows[r].kind) == reservoir) continue;
    if (figures.highest == rows.size() || rows[r].pressure_max > rows[figures.highest].pressure_max)
      figures.highest = r;
    if (figures.lowest == rows.size() || rows[r].pressure_min < rows[figures.lowest].pressure_min)
      figures.lowest = r;
  }
  if (figures.highest == rows.size()) figures.highest = figures.lowest = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (results.rating && rows[r].pressure_max > *results.rating) figures.above_rating.push_back(r);
    if (rows[r].pressure_min <= results.floor_pressure + kFloorMargin)
      figures.at_floor.push_back(r);
  }
  std::vector<std::string>& warnings = figures.warnings;
  if (!prepared.model.not_modelled.empty()) warnings.push_back(prepared.model.not_modelled);
  if (results.rating && !rows.empty()) {
    figures.rating_margin = *results.rating - rows[figures.highest].pressure_max;
    if (!figures.above_rating.empty()) {
      const ElementExtremes& top = rows[figures.highest];
      warnings.push_back(LocalizedFormat(
          "%zu elements above the rating of %s kPa (%s); the highest %s %s: %s kPa at %s s",
          figures.above_rating.size(), Kpa(*results.rating).c_str(),
          Named(results, figures.above_rating).c_str(), console::Localized(top.kind),
          top.id.c_str(), Kpa(top.pressure_max).c_str(), Number(top.pressure_max_t).c_str()));
    }
  }
  if (!figures.at_floor.empty()) {
    warnings.push_back(
        LocalizedFormat("%zu elements reached the vapour pressure's floor of %s "
                        "kPa: %s",
                        figures.at_floor.size(), Kpa(results.floor_pressure).c_str(),
                        Named(results, figures.at_floor).c_str()));
  }
  for (const auto& [id, time] : results.tanks_emptied) {
    warnings.push_back(
        LocalizedFormat("tank %s emptied at %s s", id.c_str(), Number(time).c_str()));
  }
  const auto& misfits = prepared.built.friction_misfits;
  if (!misfits.empty()) {
    const auto* most = &misfits.front();
    for (const auto& misfit : misfits) {
      if (std::fabs(misfit.second) > std::fabs(most->second)) most = &misfit;
    }
    warnings.push_back(LocalizedFormat(
        "%zu pipes lose at their steady flow by the engine's friction laws more or less than by "
        "the file's formula, by over 1 %%; the most %s, %+.1f %%: the start is not quite steady",
        misfits.size(), most->first.c_str(), most->second * 100));
  }
  if (results.cavities && !results.cavities->empty()) {
    const moc::Cavity* largest = &results.cavities->front();
    for (const moc::Cavity& cavity : *results.cavities) {
      if (cavity.most_volume > largest->most_volume) largest = &cavity;
    }
    warnings.push_back(LocalizedFormat(
        "%zu vapour cavities; the largest %s m³ at %s", results.cavities->size(),
        Number(largest->most_volume).c_str(), CavityPlace(prepared, engine, *largest).c_str()));
  }
  return figures;
}

std::string NetworkEnvelopeCsv(const std::vector<ElementExtremes>& rows) {
  using textio::CsvConverted;
  std::string csv =
      "element,kind,head_max_m,head_max_t_s,head_min_m,head_min_t_s,pressure_max_kPa,"
      "pressure_max_t_s,pressure_min_kPa,pressure_min_t_s\n";
  for (const ElementExtremes& e : rows) {
    csv += textio::CsvCell(e.id) + ',' + e.kind;
    for (const double value :
         {e.head_max, e.head_max_t, e.head_min, e.head_min_t, e.pressure_max / 1000,
          e.pressure_max_t, e.pressure_min / 1000, e.pressure_min_t}) {
      csv += ',' + CsvConverted(value);
    }
    csv += '\n';
  }
  return csv;
}

std::string NetworkSummaryText(const NetworkFigures& figures) {
  std::string text;
  const std::vector<ElementExtremes>& rows = figures.results->rows;
  if (!rows.empty()) {
    const ElementExtremes& top = rows[figures.highest];
    const ElementExtremes& bottom = rows[figures.lowest];
    text += LocalizedFormat("highest pressure %s kPa at %s %s, %s s\n",
                            Kpa(top.pressure_max).c_str(), console::Localized(top.kind),
                            top.id.c_str(), Number(top.pressure_max_t).c_str());
    text += LocalizedFormat("lowest pressure %s kPa at %s %s, %s s\n",
                            Kpa(bottom.pressure_min).c_str(), console::Localized(bottom.kind),
                            bottom.id.c_str(), Number(bottom.pressure_min_t).c_str());
  }
  for (const std::string& warning : figures.warnings) {
    text += console::Localized(study::texts::kWarning) + warning + '\n';
  }
  if (figures.results->devices) text += study::DeviceSummaryText(figures.results->devices->devices);
  return text;
}

}  // namespace batch
