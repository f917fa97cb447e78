#include "solver/lanes_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/error.h"

namespace solver {
namespace {

// Sets PIPESURGE_LANES for one test and takes it away after.
class ForcedLanes {
 public:
  explicit ForcedLanes(const char* value) { setenv("PIPESURGE_LANES", value, 1); }
  ~ForcedLanes() { unsetenv("PIPESURGE_LANES"); }
};

TEST(LanesChoiceTest, TheWidestRunnableUnlessOneIsForced) {
  const std::vector<Lanes> runnable = RunnableLanes();
  ASSERT_FALSE(runnable.empty());
  EXPECT_EQ(runnable.front(), Lanes::kScalar) << "every processor runs the scalar path";
  EXPECT_EQ(ChosenLanes(), runnable.back());
  for (const Lanes lanes : runnable) {
    ForcedLanes forced(LanesName(lanes));
    EXPECT_EQ(ChosenLanes(), lanes) << LanesName(lanes);
  }
}

TEST(LanesChoiceTest, AnUnknownOrUnrunnableChoiceIsRefusedByName) {
  std::vector<std::string> refused = {"avx1024", "AVX2", " scalar"};
  for (const Lanes lanes : {Lanes::kAvx2, Lanes::kAvx512}) {
    if (!Runs(lanes)) refused.push_back(LanesName(lanes));
  }
  for (const std::string& value : refused) {
    ForcedLanes forced(value.c_str());
    try {
      ChosenLanes();
      ADD_FAILURE() << value << " was taken";
    } catch (const console::Error& e) {
      EXPECT_NE(std::string(e.what()).find("PIPESURGE_LANES=" + value), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace solver
