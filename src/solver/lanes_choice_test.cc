/*
 * Checks that ChosenLanes takes the last of RunnableLanes when PIPESURGE_LANES is absent, obeys
 * each runnable name, and refuses other names with an error that quotes the variable and its
 * value. ForcedLanes changes the environment of the whole process, so each use has its own scope
 * and the former value is back before the next one starts.
 */
#include "solver/lanes_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "console/error.h"

namespace solver {
namespace {

// Sets PIPESURGE_LANES (or, with nullptr, takes it away) for one scope, and puts back what the
// environment held: the tests also run with a choice forced from outside.
class ForcedLanes {
 public:
  explicit ForcedLanes(const char* value) {
    // Copied into a string, since the pointer from getenv may not survive the setenv or unsetenv
    // below.
    if (const char* before = std::getenv("PIPESURGE_LANES")) before_ = before;
    if (value == nullptr) {
      unsetenv("PIPESURGE_LANES");
    } else {
      setenv("PIPESURGE_LANES", value, 1);
    }
  }
  ~ForcedLanes() {
    if (before_) {
      setenv("PIPESURGE_LANES", before_->c_str(), 1);
    } else {
      unsetenv("PIPESURGE_LANES");
    }
  }

 private:
  std::optional<std::string> before_;
};

TEST(LanesChoiceTest, TheWidestRunnableUnlessOneIsForced) {
  const std::vector<Lanes> runnable = RunnableLanes();
  ASSERT_FALSE(runnable.empty());
  EXPECT_EQ(runnable.front(), Lanes::kScalar) << "every processor runs the scalar path";
  {
    ForcedLanes unset(nullptr);
    EXPECT_EQ(ChosenLanes(), runnable.back());
  }
  for (const Lanes lanes : runnable) {
    ForcedLanes forced(LanesName(lanes));
    EXPECT_EQ(ChosenLanes(), lanes) << LanesName(lanes);
  }
}

TEST(LanesChoiceTest, AnUnknownOrUnrunnableChoiceIsRefusedByName) {
  // Names must match exactly: an unknown width, upper case and a leading space each fail.
  std::vector<std::string> refused = {"avx1024", "AVX2", " scalar"};
  for (const Lanes lanes : {Lanes::kAvx2, Lanes::kAvx512}) {
    // A processor that runs both sets adds nothing here, which leaves the three misspelt names.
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
