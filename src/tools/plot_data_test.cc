#include "tools/plot_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/error.h"
#include "tools/plot_script.h"

namespace tools {
namespace {

using testing::HasSubstr;

constexpr char kRezultHeader[] = "\"      k           Q          P1          P2    \"\r\n";
constexpr char kAudarHeader[] =
    "\"     t        Q1        Q2        Q3        P1        P2        P3         k\"\r\n";

class PlotDataTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plot_data_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string File(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return path;
  }

  template <typename Reader>
  std::string Refusal(Reader reader, const std::string& name, const std::string& text) {
    try {
      reader(File(name, text));
    } catch (const console::Error& error) {
      return std::string(error.what()).substr(folder_.size() + 1);
    }
    return "accepted";
  }

  std::string folder_;
};

TEST_F(PlotDataTest, ReadsTheOverflowFormAndFieldsThatTouch) {
  const std::string path =
      File("REZULT.BAS", std::string(kRezultHeader) +
                             "      1.0000     50.1234    800.0000-999999.9999\r\n"
                             "      2.0000%12345678.5     -12.5000      0.0000\r\n");
  const std::vector<NumberRow> rows = ReadRezult(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3].value, -999999.9999);
  EXPECT_EQ(rows[1][1].text, "12345678.5");
  EXPECT_EQ(rows[1][2].value, -12.5);
}

TEST_F(PlotDataTest, RefusesAResultFileThatIsNotAsWrittenNamingTheLine) {
  const std::string line1 =
      "     0.010     0.000     0.000     0.000     0.000     0.000     0.000     1.000\r\n";
  const std::string line2 =
      "     0.020     0.100     0.000     0.000     1.000     0.000     0.000     2.000\r\n";
  const auto audar = [](const std::string& path) { return ReadAudar(path); };
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {std::string(kAudarHeader) + line1 + line2.substr(0, 37),
       "AUDAR.BAS: line 3: the line is cut off: the file ends without a line end"},
      {std::string(kAudarHeader) + line1 + line2.substr(0, 37) + "\r\n",
       "AUDAR.BAS: line 3: expected 8 numbers of 10 characters, the line ends in field 4"},
      {std::string(kAudarHeader) + line2, "AUDAR.BAS: line 2: line number 2.000, expected 1"},
      {std::string(kAudarHeader) + line1 + "     0.0x0" + line2.substr(10),
       "AUDAR.BAS: line 3: field 1: not a number «0.0x0»"},
      // A NUL byte read is shown as the console shows it, and the rest of the message stays.
      {std::string(kAudarHeader) + line1 + "     0.0" + std::string(1, '\0') + "0" +
           line2.substr(10),
       "AUDAR.BAS: line 3: field 1: not a number «0.0 0»"},
      {std::string(kAudarHeader) + line1.substr(0, 80) + "%1.5 \r\n",
       "AUDAR.BAS: line 2: extra text after 8 numbers «%1.5 »"},
      {std::string(kRezultHeader) + line1, "AUDAR.BAS: line 1: expected the header"},
      {std::string(kAudarHeader), "AUDAR.BAS: line 2: not a single line of data"},
      {"", "AUDAR.BAS: the file is empty"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Refusal(audar, "AUDAR.BAS", c.text), HasSubstr(c.message)) << c.message;
  }
}

TEST_F(PlotDataTest, ReadsTheEnvelopeAndRefusesABadCell) {
  const std::string header = "node,p_max_kPa,t_p_max_s,p_min_kPa,t_p_min_s,q_max_l_s,q_min_l_s\n";
  const std::vector<NumberRow> rows = ReadEnvelope(
      File("ENVELOPE.csv", header + "1,812.5,6.1,-3.25e1,0,50.5,0\n2,2.2E3,7.4,0,0,1,-1\n"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1].value, 2200);
  const auto envelope = [](const std::string& path) { return ReadEnvelope(path); };
  EXPECT_THAT(Refusal(envelope, "ENVELOPE.csv", header + "1,812.5,6.1,x,0,50.5,0\n"),
              HasSubstr("ENVELOPE.csv: line 2, column 4: p_min_kPa: not a number «x»"));
  EXPECT_THAT(Refusal(envelope, "ENVELOPE.csv", header + "1,812.5,6.1,0,0\n"),
              HasSubstr("ENVELOPE.csv: line 2: expected 7 cells, read 5"));
  EXPECT_THAT(Refusal(envelope, "ENVELOPE.csv", header + "2,812.5,6.1,0,0,0,0\n"),
              HasSubstr("ENVELOPE.csv: line 2, column 1: node 2, expected 1"));
  // The columns after the seven are read past, as long as every row has them.
  const std::string longer = header.substr(0, header.size() - 1) + ",chainage_m,elevation_m\n";
  EXPECT_EQ(ReadEnvelope(File("ENVELOPE.csv", longer + "1,812.5,6.1,0,0,1,-1,20,146.5\n")).size(),
            1u);
  EXPECT_THAT(Refusal(envelope, "ENVELOPE.csv", longer + "1,812.5,6.1,0,0,1,-1\n"),
              HasSubstr("ENVELOPE.csv: line 2: expected 9 cells, read 7"));
  EXPECT_THAT(Refusal(envelope, "ENVELOPE.csv", "node,p_max_kPa\n1,2\n"),
              HasSubstr("ENVELOPE.csv: line 1: expected a header starting with node,"));
}

TEST_F(PlotDataTest, TheClosingTimeIsTheFourthAnswerReadAsTheProgramReadsIt) {
  const struct {
    const char* answers;
    double closing;
  } cases[] = {
      {"800\n6\n0\n7.3\n1000\n0.01\n2030\n", 7.3f},
      {"800\r\n6\r\n0\r\n  5.5s\r\n", 5.5},
      {"800\n6\n0\n", 0},
      {"800\n6\n0\nabc\n", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<float>(ReadClosingTime(File("answers.txt", c.answers))), c.closing)
        << c.answers;
  }
}

// SWEEP.csv with the seven parameters, the settings' columns given and the results.
std::string SweepCsv(const std::string& settings, const std::vector<std::string>& rows) {
  std::string csv =
      "folder,status,p100_kPa,rise_s,p200_kPa,close_s,density_kg_m3,viscosity_St,modulus_MPa," +
      settings +
      "p1_max_kPa,p1_min_kPa,p2_max_kPa,p2_min_kPa,p3_max_kPa,p3_min_kPa,node_max_kPa,"
      "node_min_kPa,q1_final_l_s\n";
  for (const std::string& row : rows) csv += row + "\n";
  return csv;
}

// The axes in the order of the grid (the outermost along the picture's), a curve per value of
// the second, a panel per value of the third, whichever columns they are; a failed scenario is
// left out of the picture and named.
TEST_F(PlotDataTest, ASweepIsDrawnAgainstItsFirstAxisWithACurvePerValueOfTheSecond) {
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> rows;
    std::vector<std::string> left_out, present, absent;
  };
  const std::string results = "1,1,1,1,";
  const std::vector<Case> cases = {
      {"close outermost, then p100: curves per p100, though close comes later in the table",
       "",
       {"a,ok,500,6,0,5,1000,0.01,2030," + results + "2500,1,1,1,1",
        "d,ok,800,6,0,5,1000,0.01,2030," + results + "3500,1,1,1,1",
        "b,ok,500,6,0,6,1000,0.01,2030," + results + "2400,1,1,1,1",
        "e,\"расчёт прерван: переполнение, t = 7\",800,6,0,6,1000,0.01,2030,,,,,,,,,",
        "c,ok,500,6,0,7,1000,0.01,2030," + results + "2300,1,1,1,1",
        "f,ok,800,6,0,7,1000,0.01,2030," + results + "3300,1,1,1,1",
        "g,ответ «1E39»: число слишком велико,800,6,0,8,,0.01,2030,,,,,,,,,"},
       {"g", "e"},
       {"set xlabel 'valve closing time, s'", "$curve1_1 << EOD\n5 2500\n6 2400\n7 2300\nEOD",
        "$curve1_2 << EOD\n5 3500\n7 3300\nEOD", "title 'inlet pressure P100 = 800 kPa'",
        "set key outside right top vertical box opaque"},
       {"multiplot"}},
      {"two study settings, the stroke outermost",
       "stroke_s,closure_shape,end_s,start,",
       {"a,ok,800,0,0,1,1000,0.01,2030,0,1,45,steady," + results + "4870,1,1,1,1",
        "b,ok,800,0,0,1,1000,0.01,2030,0,3,45,steady," + results + "4870,1,1,1,1",
        "c,ok,800,0,0,1,1000,0.01,2030,10,1,45,steady," + results + "4593,1,1,1,1",
        "d,ok,800,0,0,1,1000,0.01,2030,10,3,45,steady," + results + "3887,1,1,1,1"},
       {},
       {"set xlabel 'valve stroke, s'", "$curve1_1 << EOD\n0 4870\n10 4593\nEOD",
        "$curve1_2 << EOD\n0 4870\n10 3887\nEOD", "title 'closure shape m = 1'",
        "title 'closure shape m = 3'"},
       {"multiplot", "notitle"}},
      {"three axes: a panel per end time, each with the curves of the shapes",
       "stroke_s,closure_shape,end_s,",
       {"a,ok,800,0,0,1,1000,0.01,2030,0,1,12," + results + "4870,1,1,1,1",
        "b,ok,800,0,0,1,1000,0.01,2030,0,1,45," + results + "4871,1,1,1,1",
        "c,ok,800,0,0,1,1000,0.01,2030,0,3,12," + results + "4872,1,1,1,1",
        "d,ok,800,0,0,1,1000,0.01,2030,0,3,45," + results + "4873,1,1,1,1",
        "e,ok,800,0,0,1,1000,0.01,2030,5,1,12," + results + "4700,1,1,1,1",
        "f,ok,800,0,0,1,1000,0.01,2030,5,1,45," + results + "4701,1,1,1,1",
        "g,ok,800,0,0,1,1000,0.01,2030,5,3,12," + results + "4500,1,1,1,1",
        "h,ok,800,0,0,1,1000,0.01,2030,5,3,45," + results + "4501,1,1,1,1"},
       {},
       {"set multiplot layout 1,2 title", "set title 'end time of the run = 12 s'",
        "set title 'end time of the run = 45 s'", "$curve1_2 << EOD\n0 4872\n5 4500\nEOD",
        "$curve2_1 << EOD\n0 4871\n5 4701\nEOD", "unset multiplot\nset output"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SweepTable table = ReadSweep(File("SWEEP.csv", SweepCsv(c.settings, c.rows)));
    ASSERT_EQ(table.rows.size(), c.rows.size());
    std::vector<std::string> left_out;
    const Script script = SweepScript(table, "SWEEP.csv", PictureFormat::kPng, left_out);
    EXPECT_EQ(left_out, c.left_out);
    EXPECT_EQ(script.pictures, std::vector<std::string>{"sweep.png"});
    for (const std::string& text : c.present) EXPECT_THAT(script.text, HasSubstr(text));
    for (const std::string& text : c.absent) EXPECT_THAT(script.text, Not(HasSubstr(text)));
  }
}

// Each curve of each panel is named for the report's hover titles, in the order drawn.
TEST_F(PlotDataTest, TheSweepPictureNamesEveryCurveOfEveryPanel) {
  const SweepTable table = ReadSweep(
      File("SWEEP.csv", SweepCsv("stroke_s,closure_shape,end_s,",
                                 {"a,ok,800,0,0,1,1000,0.01,2030,0,1,12,1,1,1,1,4870,1,1,1,1",
                                  "b,ok,800,0,0,1,1000,0.01,2030,0,1,45,1,1,1,1,4871,1,1,1,1",
                                  "c,ok,800,0,0,1,1000,0.01,2030,5,1,12,1,1,1,1,4700,1,1,1,1",
                                  "d,ok,800,0,0,1,1000,0.01,2030,5,1,45,1,1,1,1,4701,1,1,1,1"})));
  std::vector<std::string> left_out;
  const Script script = SweepScript(table, "SWEEP.csv", PictureFormat::kSvg, left_out);
  // The closure shape does not vary: the end time is the second axis, no panels.
  ASSERT_EQ(script.curves.size(), 1u);
  EXPECT_EQ(script.curves[0],
            (std::vector<std::vector<std::string>>{
                {"highest pressure P3 against valve stroke (end time of the run = 12 s)",
                 "highest pressure P3 against valve stroke (end time of the run = 45 s)"}}));
}

// A sweep of network runs: the modulus of the parameters, then the settings and the swept event
// fields as its axes, its highest pressure of any element drawn; a table with the line's
// parameters in the modulus's place is no network sweep's.
TEST_F(PlotDataTest, ANetworkSweepIsReadByItsOwnColumnsAndDrawnByItsHighestPressure) {
  const std::string header =
      "folder,status,modulus_MPa,end_s,event1.start_s,event1.duration_s,pressure_max_kPa,"
      "pressure_max_element,pressure_max_t_s,pressure_min_kPa,pressure_min_element,"
      "pressure_min_t_s,warnings,floor_elements,rating_elements_above,rating_margin_kPa\n";
  const SweepTable table = ReadSweep(
      File("SWEEP.csv", header + "a,ok,2100,4,0.5,0,7721,J3,1.58,-95.7,J1,2.38,2,11,11,\n"
                                 "b,ok,2100,4,0.5,2,7447.7,J3,3.31,-95.7,J2,3.93,2,9,11,\n"
                                 "c,\"the run was ended by signal 9 (Killed)\",,4,1,0,,,,,,,,,,\n"
                                 "d,ok,2100,4,1,2,7448.5,\"J,3\",3.79,-95.7,VOUT,2.96,2,3,11,\n"));
  EXPECT_TRUE(table.network);
  EXPECT_EQ(table.input_columns, (std::vector<std::string>{"modulus_MPa", "end_s", "event1.start_s",
                                                           "event1.duration_s"}));
  std::vector<std::string> left_out;
  const Script script = SweepScript(table, "SWEEP.csv", PictureFormat::kPng, left_out);
  EXPECT_EQ(left_out, std::vector<std::string>{"c"});
  for (const char* text :
       {"set xlabel 'start of event 1, s'", "$curve1_1 << EOD\n0.5 7721\nEOD",
        "$curve1_2 << EOD\n0.5 7447.7\n1 7448.5\nEOD", "title 'duration of event 1 = 2 s'",
        "set title 'Highest pressure of any element of the network in the run'"}) {
    EXPECT_THAT(script.text, HasSubstr(text));
  }
  try {
    ReadSweep(File("SWEEP.csv", "folder,status,p100_kPa,end_s,pressure_max_kPa\na,ok,1,2,3\n"));
    ADD_FAILURE() << "read";
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(),
                HasSubstr("expected the header folder,status,modulus_MPa,… with pressure_max_kPa "
                          "among the results"));
  }
}

TEST_F(PlotDataTest, ASweepThatCannotBeDrawnSaysWhy) {
  const struct {
    std::string settings, first, second, message;
  } cases[] = {
      {"", "a,ok,500,6,0,5,1000,0.01,2030,1,1,1,1,2500,1,1,1,1",
       "b,ok,500,6,0,5,1000,0.01,2030,1,1,1,1,2400,1,1,1,1",
       "SWEEP.csv: every scenario has the same parameters, there is nothing to draw"},
      {"start,", "a,ok,500,6,0,5,1000,0.01,2030,rest,1,1,1,1,2500,1,1,1,1",
       "b,ok,500,6,0,5,1000,0.01,2030,steady,1,1,1,1,2400,1,1,1,1",
       "SWEEP.csv: line 2: start varies but «rest» is not a number"},
      {"", "a,status of a failure,500,6,0,5,,0.01,2030,,,,,,,,,",
       "b,ok,500,6,0,5,1000,0.01,2030,,,,,,,,,",
       "SWEEP.csv: line 3, column 14: p3_max_kPa: not a number «»"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      const SweepTable table =
          ReadSweep(File("SWEEP.csv", SweepCsv(c.settings, {c.first, c.second})));
      std::vector<std::string> left_out;
      SweepScript(table, "SWEEP.csv", PictureFormat::kPng, left_out);
      ADD_FAILURE() << "drawn";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

TEST(GnuplotStringTest, DoublesQuotesAndRefusesLineBreaks) {
  EXPECT_EQ(GnuplotString("it's"), "'it''s'");
  EXPECT_EQ(GnuplotString("a \"b\" \\n"), "'a \"b\" \\n'");
  EXPECT_THROW(GnuplotString("a\nb"), console::Error);
}

}  // namespace
}  // namespace tools
