// The elements refuse laws without meaning, naming what is wrong, and hold a cavity at their node
// by the laws they solve with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "console/error.h"
#include "moc/dead_end.h"
#include "moc/junction.h"
#include "moc/supply.h"
#include "moc/valve.h"

namespace moc {
namespace {

using ::testing::HasSubstr;
using Form = ValveCharacteristic::Form;

TEST(MocElements, RefuseLawsWithoutMeaning) {
  const Liquid water{1000, 2.1e9, 1e-6};
  auto valve = [](ValveOpening opening, ValveCharacteristic characteristic) {
    return [=] { Valve(opening, characteristic, 0.0); };
  };
  ValveCharacteristic open_loss;
  open_loss.diameter = 0.2;
  open_loss.open_loss = 2;
  auto with_table = [](Form form, Table table) {
    ValveCharacteristic c;
    c.form = form;
    c.diameter = 0.2;
    c.table = std::move(table);
    return c;
  };
  auto opening_table = [](Table table) {
    ValveOpening opening;
    opening.table = std::move(table);
    return opening;
  };
  ValveOpening backwards;
  backwards.stroke = -1;
  ValveOpening flat;
  flat.shape = 0;
  ValveCharacteristic no_bore = open_loss;
  no_bore.diameter = 0;
  ValveCharacteristic no_loss = open_loss;
  no_loss.open_loss = 0;
  PressureHistory unordered;
  unordered.table = {{0, 2, 1}, {0, 1, 2}};
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {"stroke", valve(backwards, open_loss), "stroke must not be negative"},
      {"shape", valve(flat, open_loss), "shape exponent"},
      {"bore", valve({}, no_bore), "not 0 m and 2"},
      {"open loss", valve({}, no_loss), "not 0.2 m and 0"},
      {"opening rows", valve(opening_table({{0, 1}, {1}}), open_loss),
       "valve opening: the table needs as many values"},
      {"opening times", valve(opening_table({{0, 0}, {1, 0}}), open_loss),
       "valve opening: row 2 of the table: 0 does not rise"},
      {"no characteristic rows", valve({}, with_table(Form::kKvTable, {})),
       "valve characteristic: the table needs"},
      {"zero loss", valve({}, with_table(Form::kLossTable, {{0.5, 1}, {10, 0}})),
       "row 2 has an opening of 1 and a value of 0"},
      {"negative Kv", valve({}, with_table(Form::kKvTable, {{0.5, 1}, {-1, 10}})),
       "row 1 has an opening of 0.5 and a value of -1"},
      {"negative opening", valve({}, with_table(Form::kKvTable, {{-0.5, 1}, {1, 10}})),
       "row 1 has an opening of -0.5"},
      {"supply times", [&] { Supply(water, 0, unordered); },
       "supply pressure: row 3 of the table: 1 does not rise above the row before (2)"},
  };
  for (const Case& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << c.what << " accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.what;
    }
  }
  // A Kv table needs no bore; a shut valve's table starts at 0.
  EXPECT_NO_THROW(valve({}, with_table(Form::kKvTable, {{0, 1}, {0, 10}}))());
}

// At the head that its Solve answers, an element's cavity takes the flows that Solve gives and
// leaves nothing over: what flows in leaves through the element. A collapse looks for the head
// between the vapour's and that one, so the two must agree. A supply holds its head: no cavity.
TEST(MocElements, HoldACavityByTheLawsTheySolveWith) {
  const Liquid water{1000, 2.1e9, 1e-6};
  ValveCharacteristic characteristic;
  characteristic.diameter = 0.2;
  characteristic.open_loss = 3;
  ValveOpening half;
  half.stroke = 2;
  half.start = -1;  // half open at time 0
  ValveOpening shut;
  shut.start = -1;
  struct Case {
    const char* what;
    std::unique_ptr<Element> element;
    std::vector<PipeEnd> ends;
    bool discharges;  // through the element out of the line
  };
  const PipeEnd upstream{60, 3000, 400}, downstream{20, 4000, 0}, branch{35, 2500, 50};
  std::vector<Case> cases;
  cases.push_back(
      {"junction", std::make_unique<Junction>(), {upstream, downstream, branch}, false});
  cases.push_back({"dead end", std::make_unique<DeadEnd>(), {upstream}, false});
  cases.push_back({"end valve, open",
                   std::make_unique<Valve>(ValveOpening{}, characteristic, 5.0),
                   {upstream},
                   true});
  cases.push_back({"end valve, half open",
                   std::make_unique<Valve>(half, characteristic, 5.0),
                   {upstream},
                   true});
  cases.push_back(
      {"end valve, shut", std::make_unique<Valve>(shut, characteristic, 5.0), {upstream}, true});
  cases.push_back({"valve in line, half open",
                   std::make_unique<Valve>(half, characteristic, std::nullopt),
                   {upstream, downstream},
                   false});
  cases.push_back({"valve in line, shut",
                   std::make_unique<Valve>(shut, characteristic, std::nullopt),
                   {upstream, downstream},
                   false});
  for (Case& c : cases) {
    std::vector<double> flows(c.ends.size()), at_cavity(c.ends.size());
    NodeAnswer answer{0, flows};
    c.element->Solve(0, c.ends, answer);
    const std::optional<double> leaving =
        c.element->SolveAtCavity(0, c.ends, answer.head, at_cavity);
    ASSERT_TRUE(leaving) << c.what;
    double inflow = 0;
    for (size_t k = 0; k < flows.size(); ++k) {
      EXPECT_NEAR(at_cavity[k], flows[k], 1e-12) << c.what << " end " << k;
      inflow += at_cavity[k];
    }
    EXPECT_NEAR(*leaving, c.discharges ? flows[0] : 0, 1e-12) << c.what;
    EXPECT_NEAR(inflow, *leaving, 1e-12) << c.what;
  }
  PressureHistory steady;
  steady.start_pressure = steady.final_pressure = 3e5;
  std::vector<double> flow(1);
  EXPECT_FALSE(Supply(water, 0, steady).SolveAtCavity(0, std::vector{upstream}, 30, flow));
}

}  // namespace
}  // namespace moc
