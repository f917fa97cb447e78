// Reads and interprets a network input file: [OPTIONS] first, since its units decide every other
// value, then the curves and patterns that nodes and links name, the nodes, the links, and what
// refers to them.
#include "network/inp_reader.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "console/error.h"
#include "console/message_catalog.h"
#include "network/inp_lines.h"
#include "network/units.h"

namespace network {
namespace {

using console::Localized;
using console::LocalizedFormat;
using console::Translatable;

bool Is(std::string_view text, const char* keyword) {
  return text.size() == std::char_traits<char>::length(keyword) &&
         strncasecmp(text.data(), keyword, text.size()) == 0;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A curve as [CURVES] gives it, in the file's units: what it is depends on who names it.
struct RawCurve {
  std::vector<CurvePoint> points;
};

// One line being read: every refusal names the file, the line, the section and the field.
class LineContext {
 public:
  LineContext(const std::string& file, const InpSection& section, const InpLine& line)
      : file_(file), section_(section), line_(line) {}

  const InpLine& line() const { return line_; }
  size_t size() const { return line_.fields.size(); }
  bool Has(size_t index) const { return index < line_.fields.size(); }

  [[noreturn]] void Fail(const char* field, const std::string& reason) const {
    throw console::Error(LocalizedFormat("%s, line %d, [%s], %s: %s", file_.c_str(), line_.number,
                                         section_.name.c_str(), Localized(field), reason.c_str()));
  }

  // Every field is read through here, so that none carries a control character out into a
  // message, a summary on a terminal or a file that names elements.
  const std::string& Text(size_t index, const char* field) const {
    if (!Has(index)) Fail(field, Localized("the value is missing"));
    const std::string& text = line_.fields[index];
    if (std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
      Fail(field, Localized("a control character has no place in a network file"));
    }
    return text;
  }

  double Number(size_t index, const char* field) const {
    const std::string& text = Text(index, field);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
      Fail(field, LocalizedFormat("\"%s\" is not a number", text.c_str()));
    }
    return value;
  }

  double Positive(size_t index, const char* field) const {
    const double value = Number(index, field);
    if (!(value > 0)) {
      Fail(field, LocalizedFormat("must be greater than zero, not %s", Text(index, field).c_str()));
    }
    return value;
  }

  double NonNegative(size_t index, const char* field) const {
    const double value = Number(index, field);
    if (value < 0) {
      Fail(field, LocalizedFormat("must not be negative, not %s", Text(index, field).c_str()));
    }
    return value;
  }

  double OptionalNonNegative(size_t index, const char* field, double absent) const {
    return Has(index) ? NonNegative(index, field) : absent;
  }

  [[noreturn]] void FailChoice(size_t index, const char* field, const char* choices) const {
    Fail(field, LocalizedFormat("\"%s\" is not one of %s", Text(index, field).c_str(), choices));
  }

 private:
  const std::string& file_;
  const InpSection& section_;
  const InpLine& line_;
};

const char* const kNotModelledSections[] = {"CONTROLS",  "RULES",  "ENERGY", "QUALITY", "SOURCES",
                                            "REACTIONS", "MIXING", "TIMES",  "REPORT",  "LABELS",
                                            "BACKDROP",  "TAGS",   "LEAKAGE"};
const char* const kReadSections[] = {"TITLE",    "JUNCTIONS",   "RESERVOIRS", "TANKS",
                                     "PIPES",    "PUMPS",       "VALVES",     "CURVES",
                                     "PATTERNS", "DEMANDS",     "STATUS",     "EMITTERS",
                                     "OPTIONS",  "COORDINATES", "VERTICES",   "END"};

class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}

  NetworkModel Read(std::string_view text) {
    const std::vector<InpSection> sections = SplitSections(text);
    CheckSections(sections);
    ForEach(sections, "OPTIONS", &Reader::ReadOption);
    factors_ = FactorsOf(flow_unit_, pressure_unit_.value_or(DefaultPressureUnit(flow_unit_)));
    model_.options.flow_to_si = factors_.flow;
    head_per_pressure_ =
        factors_.pressure / (model_.options.specific_gravity * kWaterDensity * kGravity);
    ForEach(sections, "TITLE", &Reader::ReadTitle);
    ForEach(sections, "CURVES", &Reader::ReadCurve);
    ForEach(sections, "PATTERNS", &Reader::ReadPattern);
    ForEach(sections, "JUNCTIONS", &Reader::ReadJunction);
    ForEach(sections, "RESERVOIRS", &Reader::ReadReservoir);
    ForEach(sections, "TANKS", &Reader::ReadTank);
    model_.coordinates.resize(model_.nodes.size());
    model_.has_coordinates.resize(model_.nodes.size());
    ForEach(sections, "PIPES", &Reader::ReadPipe);
    ForEach(sections, "PUMPS", &Reader::ReadPump);
    ForEach(sections, "VALVES", &Reader::ReadValve);
    model_.vertices.resize(model_.links.size());
    ForEach(sections, "DEMANDS", &Reader::ReadDemand);
    ForEach(sections, "STATUS", &Reader::ReadStatus);
    ForEach(sections, "EMITTERS", &Reader::ReadEmitter);
    ForEach(sections, "COORDINATES", &Reader::ReadCoordinate);
    ForEach(sections, "VERTICES", &Reader::ReadVertex);
    model_.not_modelled = NotModelled(sections);
    return std::move(model_);
  }

 private:
  using LineReader = void (Reader::*)(const LineContext&);

  void CheckSections(const std::vector<InpSection>& sections) const {
    if (!sections.front().lines.empty()) {
      throw console::Error(LocalizedFormat("%s, line %d: data before the first section",
                                           file_.c_str(), sections.front().lines.front().number));
    }
    for (size_t k = 1; k < sections.size(); ++k) {
      const std::string& name = sections[k].name;
      const bool known = std::ranges::count(kReadSections, name) > 0 ||
                         std::ranges::count(kNotModelledSections, name) > 0;
      if (!known) {
        throw console::Error(LocalizedFormat("%s, line %d: no section is named [%s]", file_.c_str(),
                                             sections[k].line, name.c_str()));
      }
    }
  }

  // Reads every line of every section so named, in the file's order; nothing after [END].
  void ForEach(const std::vector<InpSection>& sections, const char* name, LineReader reader) {
    for (size_t k = 1; k < sections.size(); ++k) {
      if (sections[k].name == "END") break;
      if (sections[k].name != name) continue;
      for (const InpLine& line : sections[k].lines)
        (this->*reader)(LineContext(file_, sections[k], line));
    }
  }

  std::string NotModelled(const std::vector<InpSection>& sections) const {
    std::map<std::string, size_t> lines;  // the sections left out and their lines of data
    for (size_t k = 1; k < sections.size(); ++k) {
      if (sections[k].name == "END") break;
      if (std::ranges::count(kNotModelledSections, sections[k].name) > 0 &&
          !sections[k].lines.empty()) {
        lines[sections[k].name] += sections[k].lines.size();
      }
    }
    std::string parts;
    for (const auto& [name, count] : lines) {
      if (!parts.empty()) parts += ", ";
      parts += LocalizedFormat("[%s] (lines: %zu)", name.c_str(), count);
    }
    std::vector<std::string> options = unused_options_;
    if (pressure_driven_) {
      options.insert(options.end(), pressure_demand_options_.begin(),
                     pressure_demand_options_.end());
    }
    for (const std::string& option : options) {
      if (!parts.empty()) parts += ", ";
      parts += "[OPTIONS] " + option;
    }
    if (parts.empty()) return {};
    return LocalizedFormat("%s: not modelled, left out: %s", file_.c_str(), parts.c_str());
  }

  // [OPTIONS]: a keyword of one or two words, then its value.
  void ReadOption(const LineContext& c) {
    const std::string& key = c.Text(0, Translatable("option"));
    auto second_is = [&](const char* word) { return c.Has(1) && Is(c.line().fields[1], word); };
    Options& options = model_.options;
    if (Is(key, "UNITS")) {
      const auto unit = FlowUnitNamed(c.Text(1, Translatable("flow unit")));
      if (!unit)
        c.FailChoice(1, Translatable("flow unit"), "CFS GPM MGD IMGD AFD LPS LPM MLD CMH CMD");
      flow_unit_ = *unit;
    } else if (Is(key, "PRESSURE") && !second_is("EXPONENT")) {
      const auto unit = PressureUnitNamed(c.Text(1, Translatable("pressure unit")));
      if (!unit) c.FailChoice(1, Translatable("pressure unit"), "PSI KPA METERS");
      pressure_unit_ = *unit;
    } else if (Is(key, "HEADLOSS")) {
      const std::string& formula = c.Text(1, Translatable("head-loss formula"));
      if (Is(formula, "H-W")) {
        options.head_loss = HeadLossFormula::kHazenWilliams;
      } else if (Is(formula, "D-W")) {
        options.head_loss = HeadLossFormula::kDarcyWeisbach;
      } else if (Is(formula, "C-M")) {
        options.head_loss = HeadLossFormula::kChezyManning;
      } else {
        c.FailChoice(1, Translatable("head-loss formula"), "H-W D-W C-M");
      }
    } else if (Is(key, "VISCOSITY")) {
      // Relative to water at 20 °C, 1 centistoke.
      options.kinematic_viscosity = c.Positive(1, Translatable("viscosity")) * 1e-6;
    } else if (Is(key, "SPECIFIC") && second_is("GRAVITY")) {
      options.specific_gravity = c.Positive(2, Translatable("specific gravity"));
    } else if (Is(key, "DEMAND") && second_is("MULTIPLIER")) {
      options.demand_multiplier = c.NonNegative(2, Translatable("demand multiplier"));
    } else if (Is(key, "EMITTER") && second_is("EXPONENT")) {
      options.emitter_exponent = c.Positive(2, Translatable("emitter exponent"));
    } else if (Is(key, "PATTERN")) {
      options.default_pattern = c.Text(1, Translatable("default pattern"));
    } else if (Is(key, "TRIALS")) {
      options.trials = static_cast<int>(std::min(c.Positive(1, Translatable("trials")), 1e9));
    } else if (Is(key, "ACCURACY")) {
      options.accuracy = c.Positive(1, Translatable("accuracy"));
    } else if (Is(key, "DEMAND") && second_is("MODEL")) {
      pressure_driven_ = !c.Has(2) || !Is(c.line().fields[2], "DDA");
      if (pressure_driven_) unused_options_.push_back("DEMAND MODEL");
    } else if (((Is(key, "MINIMUM") || Is(key, "REQUIRED")) && second_is("PRESSURE")) ||
               (Is(key, "PRESSURE") && second_is("EXPONENT"))) {
      // Of the pressure-driven demands only, which fixed demands leave without effect.
      pressure_demand_options_.push_back(UpperCase(key) + " " + UpperCase(c.line().fields[1]));
    } else if (Is(key, "QUALITY")) {
      if (!c.Has(1) || !Is(c.line().fields[1], "NONE")) unused_options_.push_back("QUALITY");
    } else {
      unused_options_.push_back(UpperCase(key));
    }
  }

  void ReadTitle(const LineContext& c) {
    if (!model_.title.empty()) model_.title += '\n';
    model_.title += c.line().text;
  }

  void ReadCurve(const LineContext& c) {
    const std::string& id = c.Text(0, Translatable("curve ID"));
    const CurvePoint point{c.Number(1, Translatable("X value")),
                           c.Number(2, Translatable("Y value"))};
    RawCurve& curve = curves_[id];
    if (!curve.points.empty() && !(point.x > curve.points.back().x)) {
      c.Fail(Translatable("X value"),
             LocalizedFormat("must be greater than the curve's point before it, not %s",
                             c.line().fields[1].c_str()));
    }
    curve.points.push_back(point);
  }

  void ReadPattern(const LineContext& c) {
    const std::string& id = c.Text(0, Translatable("pattern ID"));
    auto [entry, added] = pattern_index_.try_emplace(id, model_.patterns.size());
    if (added) model_.patterns.push_back({id, {}});
    for (size_t k = 1; k == 1 || k < c.size(); ++k) {  // one multiplier at least
      model_.patterns[entry->second].multipliers.push_back(c.Number(k, Translatable("multiplier")));
    }
  }

  const std::string& PatternName(const LineContext& c, size_t index, const char* field) const {
    const std::string& id = c.Text(index, field);
    if (!pattern_index_.contains(id)) {
      c.Fail(field, LocalizedFormat("no pattern is named \"%s\"", id.c_str()));
    }
    return id;
  }

  const RawCurve& CurveNamed(const LineContext& c, size_t index, const char* field) const {
    const std::string& id = c.Text(index, field);
    const auto curve = curves_.find(id);
    if (curve == curves_.end())
      c.Fail(field, LocalizedFormat("no curve is named \"%s\"", id.c_str()));
    return curve->second;
  }

  std::vector<CurvePoint> Converted(const RawCurve& curve, double x_factor, double y_factor) const {
    std::vector<CurvePoint> points;
    for (const CurvePoint& point : curve.points) {
      points.push_back({point.x * x_factor, point.y * y_factor});
    }
    return points;
  }

  Node& AddNode(const LineContext& c, NodeKind kind) {
    const std::string& id = c.Text(0, Translatable("ID"));
    if (!node_index_.try_emplace(id, static_cast<int>(model_.nodes.size())).second) {
      c.Fail(Translatable("ID"), LocalizedFormat("\"%s\" is defined twice", id.c_str()));
    }
    Node& node = model_.nodes.emplace_back();
    node.id = id;
    node.kind = kind;
    return node;
  }

  void ReadJunction(const LineContext& c) {
    Node& node = AddNode(c, NodeKind::kJunction);
    node.elevation = c.Number(1, Translatable("elevation")) * factors_.length;
    Demand demand;
    if (c.Has(2)) demand.base = c.Number(2, Translatable("demand")) * factors_.flow;
    if (c.Has(3)) demand.pattern = PatternName(c, 3, Translatable("pattern"));
    node.demands.push_back(std::move(demand));
  }

  void ReadReservoir(const LineContext& c) {
    Node& node = AddNode(c, NodeKind::kReservoir);
    node.elevation = c.Number(1, Translatable("head")) * factors_.length;
    if (c.Has(2)) node.pattern = PatternName(c, 2, Translatable("pattern"));
  }

  void ReadTank(const LineContext& c) {
    Node& node = AddNode(c, NodeKind::kTank);
    node.elevation = c.Number(1, Translatable("elevation")) * factors_.length;
    const double initial = c.NonNegative(2, Translatable("initial level"));
    const double minimum = c.NonNegative(3, Translatable("minimum level"));
    const double maximum = c.NonNegative(4, Translatable("maximum level"));
    if (initial < minimum || initial > maximum) {
      c.Fail(Translatable("initial level"),
             LocalizedFormat("must lie between the minimum and maximum levels, not %s",
                             c.line().fields[2].c_str()));
    }
    node.initial_level = initial * factors_.length;
    node.minimum_level = minimum * factors_.length;
    node.maximum_level = maximum * factors_.length;
    node.tank_diameter = c.NonNegative(5, Translatable("diameter")) * factors_.tank_diameter;
    node.minimum_volume =
        c.OptionalNonNegative(6, Translatable("minimum volume"), 0) * factors_.volume;
    if (c.Has(7) && c.line().fields[7] != "*") {
      node.volume_curve = Converted(CurveNamed(c, 7, Translatable("volume curve")), factors_.length,
                                    factors_.volume);
    } else if (!(node.tank_diameter > 0)) {
      c.Fail(Translatable("diameter"),
             LocalizedFormat("must be greater than zero, not %s", c.line().fields[5].c_str()));
    }
    if (c.Has(8)) {
      const std::string& overflow = c.line().fields[8];
      if (Is(overflow, "YES")) {
        node.can_overflow = true;
      } else if (!Is(overflow, "NO")) {
        c.FailChoice(8, Translatable("overflow"), "YES NO");
      }
    }
  }

  int NodeNamed(const LineContext& c, size_t index, const char* field) const {
    const std::string& id = c.Text(index, field);
    const auto node = node_index_.find(id);
    if (node == node_index_.end())
      c.Fail(field, LocalizedFormat("no node is named \"%s\"", id.c_str()));
    return node->second;
  }

  int LinkNamed(const LineContext& c, size_t index, const char* field) const {
    const std::string& id = c.Text(index, field);
    const auto link = link_index_.find(id);
    if (link == link_index_.end())
      c.Fail(field, LocalizedFormat("no link is named \"%s\"", id.c_str()));
    return link->second;
  }

  int JunctionNamed(const LineContext& c, size_t index, const char* field) const {
    const int node = NodeNamed(c, index, field);
    if (model_.nodes[node].kind != NodeKind::kJunction) {
      c.Fail(field, LocalizedFormat("\"%s\" is not a junction", c.line().fields[index].c_str()));
    }
    return node;
  }

  Link& AddLink(const LineContext& c, LinkKind kind) {
    const std::string& id = c.Text(0, Translatable("ID"));
    const int from = NodeNamed(c, 1, Translatable("start node"));
    const int to = NodeNamed(c, 2, Translatable("end node"));
    if (from == to) {
      c.Fail(Translatable("end node"),
             LocalizedFormat("\"%s\" is the start node too", c.line().fields[2].c_str()));
    }
    if (!link_index_.try_emplace(id, static_cast<int>(model_.links.size())).second) {
      c.Fail(Translatable("ID"), LocalizedFormat("\"%s\" is defined twice", id.c_str()));
    }
    Link& link = model_.links.emplace_back();
    link.id = id;
    link.kind = kind;
    link.from_node = from;
    link.to_node = to;
    return link;
  }

  double Roughness(const LineContext& c) const {
    const double value = model_.options.head_loss == HeadLossFormula::kDarcyWeisbach
                             ? c.NonNegative(5, Translatable("roughness"))
                             : c.Positive(5, Translatable("roughness"));
    return model_.options.head_loss == HeadLossFormula::kDarcyWeisbach
               ? value * factors_.darcy_roughness
               : value;
  }

  void ReadPipe(const LineContext& c) {
    Link& link = AddLink(c, LinkKind::kPipe);
    link.length = c.Positive(3, Translatable("length")) * factors_.length;
    link.diameter = c.Positive(4, Translatable("diameter")) * factors_.pipe_diameter;
    link.roughness = Roughness(c);
    link.minor_loss = c.OptionalNonNegative(6, Translatable("minor loss"), 0);
    if (c.Has(7)) {
      const std::string& status = c.line().fields[7];
      if (Is(status, "OPEN")) {
        link.status = LinkStatus::kOpen;
      } else if (Is(status, "CLOSED")) {
        link.status = LinkStatus::kClosed;
      } else if (Is(status, "CV")) {
        link.status = LinkStatus::kCheckValve;
      } else {
        c.FailChoice(7, Translatable("status"), "OPEN CLOSED CV");
      }
    }
  }

  void ReadPump(const LineContext& c) {
    Link& link = AddLink(c, LinkKind::kPump);
    for (size_t k = 3; k < c.size(); k += 2) {
      const std::string& keyword = c.line().fields[k];
      if (Is(keyword, "HEAD")) {
        link.head_curve = PumpCurve(c, k + 1);
      } else if (Is(keyword, "POWER")) {
        link.power = c.Positive(k + 1, Translatable("power")) * factors_.power;
      } else if (Is(keyword, "SPEED")) {
        link.speed = c.NonNegative(k + 1, Translatable("speed"));
      } else if (Is(keyword, "PATTERN")) {
        link.speed_pattern = PatternName(c, k + 1, Translatable("pattern"));
      } else {
        c.FailChoice(k, Translatable("keyword"), "HEAD POWER SPEED PATTERN");
      }
    }
    if (link.head_curve.empty() && link.power == 0) {
      c.Fail(Translatable("keyword"), Localized("a pump needs a HEAD curve or a POWER"));
    }
  }

  // A head curve has one point (the design point), or points whose head falls as the flow
  // rises, flows and heads not negative.
  std::vector<CurvePoint> PumpCurve(const LineContext& c, size_t index) const {
    const char* field = Translatable("head curve");
    std::vector<CurvePoint> points =
        Converted(CurveNamed(c, index, field), factors_.flow, factors_.length);
    bool valid = points.size() > 1 || (points[0].x > 0 && points[0].y > 0);
    for (size_t k = 0; k < points.size(); ++k) {
      valid = valid && points[k].x >= 0 && points[k].y >= 0 &&
              (k == 0 || points[k].y < points[k - 1].y);
    }
    if (!valid) {
      c.Fail(field, LocalizedFormat("the curve \"%s\" is no pump's: its head must fall as its "
                                    "flow rises, neither negative",
                                    c.line().fields[index].c_str()));
    }
    return points;
  }

  void ReadValve(const LineContext& c) {
    Link& link = AddLink(c, LinkKind::kValve);
    link.diameter = c.Positive(3, Translatable("diameter")) * factors_.pipe_diameter;
    const std::string& type = c.Text(4, Translatable("valve type"));
    static constexpr std::pair<const char*, ValveType> kTypes[] = {
        {"PRV", ValveType::kPRV}, {"PSV", ValveType::kPSV}, {"PBV", ValveType::kPBV},
        {"FCV", ValveType::kFCV}, {"TCV", ValveType::kTCV}, {"GPV", ValveType::kGPV}};
    const auto found =
        std::ranges::find_if(kTypes, [&](const auto& entry) { return Is(type, entry.first); });
    if (found == std::end(kTypes))
      c.FailChoice(4, Translatable("valve type"), "PRV PSV PBV FCV TCV GPV");
    link.valve_type = found->second;
    link.status = LinkStatus::kActive;
    if (link.valve_type == ValveType::kGPV) {
      link.loss_curve =
          Converted(CurveNamed(c, 5, Translatable("setting")), factors_.flow, factors_.length);
    } else {
      link.setting = ValveSetting(link.valve_type, c.Number(5, Translatable("setting")));
      if (link.valve_type != ValveType::kPRV && link.valve_type != ValveType::kPSV) {
        c.NonNegative(5, Translatable("setting"));
      }
    }
    link.minor_loss = c.OptionalNonNegative(6, Translatable("minor loss"), 0);
  }

  double ValveSetting(ValveType type, double value) const {
    switch (type) {
      case ValveType::kPRV:
      case ValveType::kPSV:
      case ValveType::kPBV:
        return value * head_per_pressure_;
      case ValveType::kFCV:
        return value * factors_.flow;
      case ValveType::kTCV:
      case ValveType::kGPV:
        return value;
    }
    return value;
  }

  // [DEMANDS] replaces a junction's [JUNCTIONS] demand by its own lines.
  void ReadDemand(const LineContext& c) {
    const int index = JunctionNamed(c, 0, Translatable("junction"));
    Node& node = model_.nodes[index];
    if (demands_replaced_.insert(index).second) node.demands.clear();
    Demand demand;
    demand.base = c.Number(1, Translatable("demand")) * factors_.flow;
    if (c.Has(2)) demand.pattern = PatternName(c, 2, Translatable("pattern"));
    demand.category = c.line().comment;
    node.demands.push_back(std::move(demand));
  }

  void ReadStatus(const LineContext& c) {
    Link& link = model_.links[LinkNamed(c, 0, Translatable("link"))];
    const char* field = Translatable("status");
    const std::string& value = c.Text(1, field);
    if (Is(value, "OPEN")) {
      if (link.status != LinkStatus::kCheckValve) link.status = LinkStatus::kOpen;
    } else if (Is(value, "CLOSED")) {
      link.status = LinkStatus::kClosed;
    } else if (link.kind == LinkKind::kPump) {
      link.speed = c.NonNegative(1, field);
      link.status = link.speed > 0 ? LinkStatus::kOpen : LinkStatus::kClosed;
    } else if (link.kind == LinkKind::kValve && link.valve_type != ValveType::kGPV) {
      link.setting = ValveSetting(link.valve_type, c.Number(1, field));
      link.status = LinkStatus::kActive;
    } else {
      c.FailChoice(1, field, "OPEN CLOSED");
    }
  }

  void ReadEmitter(const LineContext& c) {
    Node& node = model_.nodes[JunctionNamed(c, 0, Translatable("junction"))];
    // The file's coefficient is a flow at a pressure of one of its pressure units.
    const double exponent = model_.options.emitter_exponent;
    node.emitter_coefficient = c.NonNegative(1, Translatable("coefficient")) * factors_.flow /
                               std::pow(head_per_pressure_, exponent);
  }

  void ReadCoordinate(const LineContext& c) {
    const int node = NodeNamed(c, 0, Translatable("node"));
    model_.coordinates[node] = {c.Number(1, Translatable("X value")),
                                c.Number(2, Translatable("Y value"))};
    model_.has_coordinates[node] = true;
  }

  void ReadVertex(const LineContext& c) {
    const int link = LinkNamed(c, 0, Translatable("link"));
    model_.vertices[link].push_back(
        {c.Number(1, Translatable("X value")), c.Number(2, Translatable("Y value"))});
  }

  const std::string& file_;
  NetworkModel model_;
  FlowUnit flow_unit_ = FlowUnit::kGPM;
  std::optional<PressureUnit> pressure_unit_;
  UnitFactors factors_;
  double head_per_pressure_ = 1;  // m of the liquid per pressure unit of the file
  std::unordered_map<std::string, RawCurve> curves_;
  std::unordered_map<std::string, size_t> pattern_index_;
  std::unordered_map<std::string, int> node_index_;
  std::unordered_map<std::string, int> link_index_;
  std::unordered_set<int> demands_replaced_;  // junctions whose lines of [DEMANDS] began
  std::vector<std::string> unused_options_;
  bool pressure_driven_ = false;  // DEMAND MODEL PDA
  std::vector<std::string> pressure_demand_options_;
};

}  // namespace

double NetworkModel::FirstMultiplier(const std::string& pattern_id) const {
  const std::string& id = pattern_id.empty() ? options.default_pattern : pattern_id;
  for (const Pattern& pattern : patterns) {
    if (pattern.id == id && !pattern.multipliers.empty()) return pattern.multipliers.front();
  }
  return 1;
}

NetworkModel ReadNetworkFile(std::string_view text, const std::string& file_name) {
  return Reader(file_name).Read(text);
}

}  // namespace network
