#include "batch/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "batch/run_limits.h"
#include "batch/usage_error.h"

namespace batch {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

Options Parse(std::vector<std::string_view> arguments) { return ParseOptions(arguments); }

const std::vector<std::string_view> kAllSeven = {
    "--p100",    "800",  "--rise",           "6",         "--p200", "0", "--close", "7.3",
    "--density", "1000", "--viscosity=0.01", "--modulus", "2030"};

TEST(OptionsTest, ReadsEveryOptionInBothSpellings) {
  const Options o = Parse({"--dir", "line", "--answers=a.txt", "--p200", "-5", "--close=7.3",
                           "--out", "o", "--csv", "-j3", "--sweep", "rise=1,2", "--sweep=p100=5"});
  EXPECT_EQ(o.action, Options::Action::kRun);
  EXPECT_EQ(o.dir, "line");
  EXPECT_EQ(o.answers_file, "a.txt");
  EXPECT_EQ(o.parameters[static_cast<int>(driver::Parameter::kP200)], "-5");
  EXPECT_EQ(o.parameters[static_cast<int>(driver::Parameter::kValveClosingTime)], "7.3");
  EXPECT_EQ(o.parameters[static_cast<int>(driver::Parameter::kP100)], std::nullopt);
  EXPECT_EQ(o.out_folder(), "o");
  EXPECT_TRUE(o.csv);
  EXPECT_FALSE(o.summary);
  EXPECT_EQ(o.jobs, 3);
  ASSERT_EQ(o.sweep.size(), 2u);
  EXPECT_EQ(o.sweep[0].parameter, static_cast<int>(driver::Parameter::kPressureRiseTime));
  EXPECT_THAT(o.sweep[0].values, ElementsAre("1", "2"));
  EXPECT_EQ(o.sweep[1].parameter, static_cast<int>(driver::Parameter::kP100));
}

TEST(OptionsTest, WithoutAnswersFileAllSevenAreNeededAndTheOutputGoesBesideTheSegments) {
  std::vector<std::string_view> arguments = kAllSeven;
  arguments.insert(arguments.end(), {"--dir", "line"});
  const Options o = Parse(arguments);
  EXPECT_EQ(o.out_folder(), "line");
  EXPECT_EQ(o.jobs, 0);
  EXPECT_EQ(Parse(kAllSeven).out_folder(), "");  // the current folder
}

TEST(OptionsTest, NegativePressuresAndTimesAreMeaningfulAndAccepted) {
  EXPECT_NO_THROW(Parse(
      {"--answers", "a", "--p100", "-1", "--p200", "-5", "--close", "-1", "--sweep", "rise=-1,0"}));
}

TEST(OptionsTest, ASweepOnSlurmTakesWhatSbatchNeeds) {
  const Options o =
      Parse({"--answers", "a", "--sweep", "close=5,6", "--scheduler", "slurm", "--partition",
             "short", "--time=1:00:00", "--array-limit", "8", "--sbatch-arg", "--qos=low",
             "--sbatch-arg=--mem=1G", "--retry", "2", "--per-task", "3"});
  EXPECT_EQ(o.scheduler, Scheduler::kSlurm);
  EXPECT_EQ(o.slurm.partition, "short");
  EXPECT_EQ(o.slurm.time_limit, "1:00:00");
  EXPECT_EQ(o.slurm.array_limit, 8);
  EXPECT_THAT(o.slurm.sbatch_arguments, ElementsAre("--qos=low", "--mem=1G"));
  EXPECT_EQ(o.slurm.retry, 2);
  EXPECT_FALSE(o.slurm.no_wait);
  EXPECT_EQ(o.slurm.per_task, 3);
  EXPECT_FALSE(o.slurm.dry_run);
  EXPECT_TRUE(Parse({"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "--dry-run"})
                  .slurm.dry_run);
  const Options gather = Parse({"--gather", "study", "--report"});
  EXPECT_EQ(gather.action, Options::Action::kGather);
  EXPECT_EQ(gather.gather_folder, "study");
  EXPECT_TRUE(gather.report);
}

TEST(OptionsTest, HelpAndVersionWinOverWhateverFollows) {
  EXPECT_EQ(Parse({"--help", "--bogus"}).action, Options::Action::kHelp);
  EXPECT_EQ(Parse({"-h"}).action, Options::Action::kHelp);
  EXPECT_EQ(Parse({"--version", "x"}).action, Options::Action::kVersion);
}

// Without bound catalogs the texts are the English of the sources; what the shared core says of
// an answer stays as the console program says it.
TEST(OptionsTest, MistakesAreUsageErrorsThatSayWhat) {
  const std::vector<std::pair<std::vector<std::string_view>, const char*>> cases = {
      {{"--bogus"}, "unknown option «--bogus»"},
      {{"-x"}, "unknown option «-x»"},
      {{"--answers", "a", "--p100"}, "«--p100» has no value"},
      {{"--answers"}, "«--answers» has no value"},
      {{"--answers", "a", "--dir="}, "has an empty value"},
      {{"--answers", "a", "--csv=yes"}, "takes no value"},
      {{"--answers", "a", "--close", "5", "--close", "6"}, "«--close» is given twice"},
      {{"--answers", "a", "--close", "5s"}, "«5s»"},
      {{"--answers", "a", "line"}, "unexpected argument «line»"},
      {{"--answers", "a", "-j", "0"}, "from 1 to"},
      {{"--answers", "a", "-j", "two"}, "«two»"},
      {{"--answers", "a", "--sweep", "close"}, "NAME=LIST"},
      {{"--answers", "a", "--sweep", "close="}, "empty list"},
      {{"--answers", "a", "--sweep", "bogus=1"}, "unknown parameter «bogus»"},
      {{"--answers", "a", "--close", "5", "--sweep", "close=6"}, "and in --sweep"},
      {{"--answers", "a", "--sweep", "close=5", "--sweep", "close=6"}, "in two --sweep"},
      {{"--answers", "a", "--sweep", "close=1:100:1", "--sweep", "rise=1:101:1"},
       "more than 10000"},
      {{"--answers", "a", "--summary", "--sweep", "close=5"}, "--summary"},
      {{"--p100", "800", "--sweep", "close=5,6"}, "not given: --rise, --p200, --density"},
      {{"--answers", "a", "--modulus", "0"},
       "«--modulus» «0»: модуль упругости равен нулю, no run is possible"},
      {{"--answers", "a", "--viscosity=-1E-3"}, "вязкость жидкости отрицательна"},
      {{"--answers", "a", "--sweep", "density=1000,-1"},
       "value «-1»: плотность жидкости отрицательна, no run is possible"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "pbs"}, "local or slurm"},
      {{"--answers", "a", "--sweep", "close=5", "--partition", "p"}, "--scheduler slurm"},
      {{"--answers", "a", "--sweep", "close=5", "--no-wait"}, "«--no-wait» belongs to"},
      {{"--answers", "a", "--scheduler", "slurm"}, "--sweep is missing"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "-j", "2"},
       "-j belongs to the local scheduler"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "--no-wait", "--retry",
        "1"},
       "--retry needs them done"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "--no-wait", "--report"},
       "--report needs them done"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "--array-limit", "0"},
       "from 1 to 10000"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "--per-task", "0"},
       "«--per-task» «0»: expected a whole number from 1 to 10000"},
      {{"--answers", "a", "--sweep", "close=5", "--per-task", "2"}, "«--per-task» belongs to"},
      {{"--answers", "a", "--sweep", "close=5", "--dry-run"}, "«--dry-run» belongs to"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "--dry-run", "--no-wait"},
       "--dry-run submits nothing: --no-wait"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "--dry-run", "--report"},
       "--dry-run submits nothing: --report"},
      {{"--answers", "a", "--sweep", "close=5", "--scheduler", "slurm", "--sbatch-arg",
        "--comment=a\nb"},
       "one line"},
      {{"--gather", "study", "--close", "5"}, "--gather takes no «--close»"},
      {{"--answers", "a", "--engine", "rk4"}, "«rk4»: expected lumped or moc"},
      {{"--answers", "a", "--sweep", "engine=lumped,euler"}, "«euler»: expected lumped or moc"},
      {{"--answers", "a", "--sweep", "engine=moc,moc"}, "the value «moc» comes twice"},
      {{"--answers", "a", "--sweep", "engine=moc,"}, "an empty value"},
      {{"--answers", "a", "--reaches", "2"}, "--reaches belongs to --engine moc"},
      {{"--answers", "a", "--sweep", "wave-speed-tolerance=1,2"},
       "--wave-speed-tolerance belongs to --engine moc"},
  };
  for (const auto& [arguments, part] : cases) {
    try {
      Parse(arguments);
      ADD_FAILURE() << arguments.back() << " accepted";
    } catch (const UsageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(part)) << arguments.back();
      EXPECT_FALSE(error.hint().empty());
    }
  }
}

// One rule, whichever way a value is given: each is a mistake of the command line, named with
// its option or its sweep and its value (a run would otherwise fail on it, or never mean
// anything).
TEST(OptionsTest, TheEngineIsSweptByNameAndTheGridGoesWithEitherOnceNamed) {
  const Options swept = Parse({"--answers", "a", "--sweep", "engine=lumped,moc", "--reaches", "4"});
  ASSERT_EQ(swept.sweep.size(), 1u);
  EXPECT_EQ(swept.sweep[0].values, (std::vector<std::string>{"lumped", "moc"}));
  EXPECT_EQ(swept.settings.Number(Setting::kReaches), 4);
  const Options moc = Parse({"--answers", "a", "--engine", "moc", "--wave-speed-tolerance", "2"});
  EXPECT_TRUE(moc.settings.MocEngine());
  EXPECT_EQ(moc.settings.Number(Setting::kWaveSpeedTolerance), 2);
  EXPECT_FALSE(Parse({"--answers", "a"}).settings.MocEngine());
}

TEST(OptionsTest, AValueOutOfRangeIsAUsageErrorAsAnOptionAndSwept) {
  const struct {
    const char* name;
    const char* value;
    const char* problem;
  } cases[] = {
      {"p100", "1E39", "число слишком велико"},  // no real as typed
      {"p100", "1E36", "число слишком велико"},  // a real in kPa, none in Pa
      {"modulus", "1E38", "число слишком велико"},
      {"p100", "1E308", "cannot be read as a dialog answer"},
      {"p200", "inf", "expected a number"},
      {"density", "nan", "expected a number"},
      {"density", "-1000", "плотность жидкости отрицательна"},
      {"end", "1E39", "too large"},
      {"stroke", "-1E39", "too large"},
      {"step", "1E-50", "expected more than zero"},  // 0 as a real
      {"end", "-1", "expected more than zero"},
      {"stroke", "-1", "a negative value"},
      {"final-opening", "1.5", "an opening outside 0…1"},
      {"closure-shape", "inf", "expected a number"},
      {"reaches", "0", "expected a whole number from 1 to 10000"},
      {"reaches", "2.5", "expected a whole number from 1 to 10000"},
      {"wave-speed-tolerance", "0", "expected more than 0 and at most 50 %"},
      {"wave-speed-tolerance", "50.5", "expected more than 0 and at most 50 %"},
  };
  for (const auto& c : cases) {
    const std::string option = std::string("--") + c.name;
    const std::string swept = std::string(c.name) + "=" + c.value + ",1";
    const std::pair<std::vector<std::string_view>, std::string> ways[] = {
        {{"--answers", "a", option, c.value}, "«" + option + "» «" + c.value + "»: " + c.problem},
        {{"--answers", "a", "--sweep", swept}, "«" + std::string(c.value) + "»: " + c.problem},
    };
    for (const auto& [arguments, message] : ways) {
      try {
        Parse(arguments);
        ADD_FAILURE() << arguments.back() << " accepted";
      } catch (const UsageError& error) {
        EXPECT_THAT(error.what(), HasSubstr(message)) << arguments.back();
      }
    }
  }
  // The largest values the model can keep, beside them.
  EXPECT_NO_THROW(Parse({"--answers", "a", "--p100", "3.4E35", "--density", "3.4E38", "--stroke",
                         "3.4E38", "--sweep", "modulus=3.4E32,2030"}));
}

}  // namespace
}  // namespace batch

namespace batch {
namespace {

TEST(StudySettingsOptionsTest, SettingsAreOptionsAndTheirNumbersSweepNames) {
  const Options o = Parse({"--answers", "a", "--stroke", "2", "--start=steady", "--sweep",
                           "closure-shape=1,3", "--sweep", "close=1,2"});
  EXPECT_EQ(o.settings.given[static_cast<int>(Setting::kStroke)], "2");
  EXPECT_TRUE(o.settings.SteadyStart());
  EXPECT_EQ(o.settings.Number(Setting::kEnd), 10.1);  // the default, not given
  EXPECT_FALSE(o.settings.Given(Setting::kEnd));
  ASSERT_EQ(o.sweep.size(), 2u);
  EXPECT_STREQ(SweepName(o.sweep[0].parameter), "closure-shape");
  EXPECT_EQ(SettingIndex(o.sweep[0].parameter), static_cast<int>(Setting::kClosureShape));
  EXPECT_EQ(SettingIndex(o.sweep[1].parameter), -1);
}

TEST(StudySettingsOptionsTest, TheSupplyTableStandsInForTheRiseLaw) {
  // Without an answers file the rise law's two parameters may then be left out …
  const std::vector<std::string_view> five = {
      "--p200",      "0",    "--close",   "7.3",  "--density",      "1000",
      "--viscosity", "0.01", "--modulus", "2030", "--supply-table", "/nonexistent"};
  try {
    Parse(five);
    FAIL() << "the table does not exist";
  } catch (const UsageError& error) {
    EXPECT_THAT(error.what(), HasSubstr("/nonexistent"));  // … and only the table is missing
  }
  // … and must not be given or swept.
  for (const char* rise_law : {"--p100=5", "--sweep=rise=1,2"}) {
    std::vector<std::string_view> arguments = five;
    arguments.push_back(rise_law);
    EXPECT_THROW(Parse(arguments), UsageError) << rise_law;
  }
}

TEST(StudySettingsOptionsTest, ASettingGivenAndSweptOrTwiceIsRefused) {
  EXPECT_THROW(Parse({"--answers", "a", "--stroke", "1", "--sweep", "stroke=1,2"}), UsageError);
  EXPECT_THROW(Parse({"--answers", "a", "--end", "1", "--end", "2"}), UsageError);
  EXPECT_THROW(Parse({"--answers", "a", "--sweep", "start=rest"}), UsageError);  // no number
}

}  // namespace
}  // namespace batch

namespace batch {
namespace {

void ExpectRefused(const std::function<void()>& check, const std::string& part) {
  try {
    check();
    ADD_FAILURE() << part << ": accepted";
  } catch (const UsageError& error) {
    EXPECT_THAT(error.what(), HasSubstr(part));
  }
}

// The steps are counted as the solver takes them: the documented run is 100 936.
TEST(RunLimitsTest, ARunOrASweepOneStepOverItsLimitIsRefused) {
  const Options documented = Parse({"--answers", "a"});
  EXPECT_NO_THROW(CheckRunLengths(documented, {.run = 100936, .sweep = 100936}));
  ExpectRefused([&] { CheckRunLengths(documented, {.run = 100935, .sweep = 100936}); },
                "--step 0.0001 with --end 10.1 makes 100936 steps, more than the limit of 100935 "
                "steps of a run");
  // Each scenario's own step, and all of them together.
  const Options swept = Parse({"--answers", "a", "--sweep", "step=0.0001,0.0002"});
  ExpectRefused([&] { CheckRunLengths(swept, {.run = 100935, .sweep = 1000000}); },
                "--sweep step=0.0001 with --end 10.1 makes 100936 steps");
  const Options two = Parse({"--answers", "a", "--sweep", "close=5,6"});
  EXPECT_NO_THROW(CheckRunLengths(two, {.run = 100936, .sweep = 201872}));
  ExpectRefused([&] { CheckRunLengths(two, {.run = 100936, .sweep = 201871}); },
                "the 2 scenarios of the sweep make 201872 steps in all, more than the limit of "
                "201871 steps of a sweep");
}

TEST(RunLimitsTest, EveryRealStudyIsAcceptedAndARunThatNeverEndsIsRefused) {
  const std::vector<std::vector<std::string_view>> studies = {
      {"--end", "600"},   // 6 million steps
      {"--end", "2000"},  // 17 million, the longest the default step reaches
      {"--end", "3000", "--step", "0.000123"},
      {"--sweep", "close=1:9907:1"},  // 999 973 152 steps in all
      {"--sweep", "end=10.1,600", "--sweep", "close=5,6,7"},
  };
  for (std::vector<std::string_view> arguments : studies) {
    arguments.insert(arguments.begin(), {"--answers", "a"});
    EXPECT_NO_THROW(Parse(arguments)) << arguments[3];
  }
  const std::pair<std::vector<std::string_view>, const char*> refused[] = {
      {{"--step", "1e-12"},
       "--step 1e-12 with --end 10.1 never ends: from 3.05176e-05 s of model time on"},
      {{"--end", "1e9"}, "--step 0.0001 with --end 1e9 never ends: from 2048 s"},
      {{"--end", "3000"}, "--step 0.0001 with --end 3000 never ends: from 2048 s"},
      {{"--sweep", "end=10,3000"}, "--step 0.0001 with --sweep end=3000 never ends"},
      {{"--sweep", "step=0.0001,1e-9"}, "--sweep step=1e-9 with --end 10.1 never ends"},
      {{"--sweep", "close=1:9908:1"},
       "the 9908 scenarios of the sweep make 1000073888 steps in all, more than the limit of "
       "1000000000 steps of a sweep"},
  };
  for (auto [arguments, part] : refused) {
    arguments.insert(arguments.begin(), {"--answers", "a"});
    ExpectRefused([&] { Parse(arguments); }, part);
  }
}

}  // namespace
}  // namespace batch
