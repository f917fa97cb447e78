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

std::string SweepCsv(const std::vector<std::string>& rows) {
  std::string csv =
      "folder,status,p100_kPa,rise_s,p200_kPa,close_s,density_kg_m3,viscosity_St,modulus_MPa,"
      "p1_max_kPa,p1_min_kPa,p2_max_kPa,p2_min_kPa,p3_max_kPa,p3_min_kPa,node_max_kPa,"
      "node_min_kPa,q1_final_l_s\n";
  for (const std::string& row : rows) csv += row + "\n";
  return csv;
}

// The parameter with more values runs along the axis, one curve per value of the other; a
// failed scenario is left out of the picture and named.
TEST_F(PlotDataTest, ASweepOfTwoParametersDrawsACurvePerValueOfTheShorterOne) {
  const std::vector<SweepRow> rows = ReadSweep(
      File("SWEEP.csv",
           SweepCsv({
               "a,ok,500,6,0,5,1000,0.01,2030,1,1,1,1,2500,1,1,1,1",
               "b,ok,500,6,0,6,1000,0.01,2030,1,1,1,1,2400,1,1,1,1",
               "c,ok,500,6,0,7,1000,0.01,2030,1,1,1,1,2300,1,1,1,1",
               "d,ok,800,6,0,5,1000,0.01,2030,1,1,1,1,3500,1,1,1,1",
               "e,\"расчёт прерван: переполнение, t = 7\",800,6,0,6,1000,0.01,2030,,,,,,,,,",
               "g,ответ «1E39»: число слишком велико,800,6,0,6,,0.01,2030,,,,,,,,,",
               "f,ok,800,6,0,7,1000,0.01,2030,1,1,1,1,3300,1,1,1,1",
           })));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_FALSE(rows[4].p3_max);
  EXPECT_FALSE(rows[5].parameters_known);
  std::vector<std::string> left_out;
  const Script script = SweepScript(rows, "SWEEP.csv", PictureFormat::kPng, left_out);
  EXPECT_EQ(left_out, (std::vector<std::string>{"g", "e"}));
  EXPECT_THAT(script.text, HasSubstr("set xlabel 'valve closing time, s'"));
  EXPECT_THAT(script.text, HasSubstr("$curve1 << EOD\n5 2500\n6 2400\n7 2300\nEOD"));
  EXPECT_THAT(script.text, HasSubstr("$curve2 << EOD\n5 3500\n7 3300\nEOD"));
  EXPECT_THAT(script.text, HasSubstr("title 'inlet pressure P100 = 800 kPa'"));
  EXPECT_EQ(script.pictures, std::vector<std::string>{"sweep.png"});

  const std::vector<SweepRow> three =
      ReadSweep(File("SWEEP.csv", SweepCsv({
                                      "a,ok,500,6,0,5,1000,0.01,2030,1,1,1,1,2500,1,1,1,1",
                                      "b,ok,600,7,1,5,1000,0.01,2030,1,1,1,1,2400,1,1,1,1",
                                  })));
  try {
    SweepScript(three, "SWEEP.csv", PictureFormat::kPng, left_out);
    FAIL();
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(),
                HasSubstr("more than two parameters vary (p100_kPa, rise_s, p200_kPa)"));
  }
}

TEST(GnuplotStringTest, DoublesQuotesAndRefusesLineBreaks) {
  EXPECT_EQ(GnuplotString("it's"), "'it''s'");
  EXPECT_EQ(GnuplotString("a \"b\" \\n"), "'a \"b\" \\n'");
  EXPECT_THROW(GnuplotString("a\nb"), console::Error);
}

}  // namespace
}  // namespace tools
