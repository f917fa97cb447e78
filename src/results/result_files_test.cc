#include "results/result_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/error.h"
#include "model/model.h"

namespace results {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::string& path) {
  const std::string all = Contents(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(all.substr(start, end - start));
  }
  EXPECT_EQ(start, all.size()) << "every line ends in CR LF, nothing follows the last";
  return lines;
}

class ResultFilesTest : public testing::Test {
 protected:
  ResultFilesTest() {
    char pattern[] = "/tmp/pipesurge-results-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    m.SegmentCount = 100;
    for (int i = 1; i <= 100; ++i) {
      m.SegmentFlow[i] = 0.001f * static_cast<float>(i);
      m.InletPressure[i] = 1000.0f * static_cast<float>(i);
      m.OutletPressure[i] = -500.0f * static_cast<float>(i);
    }
    m.SegmentFlow[1] = 0.5f;
    m.InletPressure[1] = 250000;
    m.SampleCount = 3;
    for (int r = 1; r <= 3; ++r) {
      m.SampleTime[r] = 0.01f * static_cast<float>(r - 1);
      m.SampleQ1[r] = m.SampleQ2[r] = m.SampleQ3[r] = -0.0125f;
      m.SampleP1[r] = m.SampleP2[r] = m.SampleP3[r] = 1234567;
    }
    m.SampleP3[3] = 2e9f;  // 2 000 000 kPa: beyond the picture
  }
  ~ResultFilesTest() override { std::filesystem::remove_all(folder_); }
  std::string Path(const char* name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::unique_ptr<pipesurge::Model> model_ = std::make_unique<pipesurge::Model>();
  pipesurge::Model& m = *model_;
};

TEST_F(ResultFilesTest, TheFinalStateOfEverySegmentUnderAQuotedHeader) {
  WriteResultFiles(m, folder_);
  const std::vector<std::string> rezult = Lines(Path("REZULT.BAS"));
  ASSERT_EQ(rezult.size(), 101u);
  EXPECT_EQ(rezult[0], "\"      k           Q          P1          P2    \"");
  EXPECT_EQ(rezult[1], "      1.0000    500.0000    250.0000     -0.5000");
  EXPECT_EQ(rezult[100], "    100.0000    100.0000    100.0000    -50.0000");
}

TEST_F(ResultFilesTest, OneLinePerSampleEndingWithItsNumber) {
  WriteResultFiles(m, folder_);
  const std::vector<std::string> audar = Lines(Path("AUDAR.BAS"));
  ASSERT_EQ(audar.size(), 4u);
  EXPECT_EQ(audar[0],
            "\"     t        Q1        Q2        Q3        P1        P2        P3         k\"");
  EXPECT_EQ(audar[1],
            "     0.000   -12.500   -12.500   -12.500  1234.567  1234.567  1234.567     1.000");
  // The overflow form makes its row longer; the row goes on with the next value.
  EXPECT_EQ(audar[3],
            "     0.020   -12.500   -12.500   -12.500  1234.567  1234.567%2000000      3.000");
}

TEST_F(ResultFilesTest, ReplacingBothOrNeither) {
  {
    std::ofstream(Path("REZULT.BAS")) << "old";
    std::filesystem::create_directories(Path("AUDAR.BAS") + "/in the way");
  }
  EXPECT_THROW(WriteResultFiles(m, folder_), console::Error);
  EXPECT_EQ(Contents(Path("REZULT.BAS")), "old") << "the old REZULT.BAS is back";
  // Nothing else was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2);
}

TEST_F(ResultFilesTest, AFolderThatCannotBeWrittenIsNamedInTheMessage) {
  try {
    WriteResultFiles(m, folder_ + "/missing");
    ADD_FAILURE() << "written";
  } catch (const console::Error& error) {
    EXPECT_NE(std::string(error.what()).find("missing/REZULT.BAS"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace results
