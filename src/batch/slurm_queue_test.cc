#include "batch/slurm_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace batch {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(SlurmQueueTest, QueueLinesGiveEachTaskItsStateAndOthersAreLeftOut) {
  // A running task, pending ones that squeue shows as one record, a cancelled one, and lines
  // that are not a task's (a record of the whole array, a blank, a message).
  const std::string listing =
      "3|RUNNING\n"
      "4-6%2|PENDING\n"
      "8,10-11|PENDING\n"
      "1|CANCELLED\n"
      "N/A|PENDING\n"
      "\n"
      "slurm_load_jobs error\n"
      "7|\n";
  EXPECT_THAT(ParseQueueStates(listing),
              ElementsAre(Pair(1, "CANCELLED"), Pair(3, "RUNNING"), Pair(4, "PENDING"),
                          Pair(5, "PENDING"), Pair(6, "PENDING"), Pair(8, "PENDING"),
                          Pair(10, "PENDING"), Pair(11, "PENDING")));
}

TEST(SlurmQueueTest, OnlyTheStatesOfAnEndedTaskCountAsEnded) {
  for (const char* state : {"COMPLETED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "PREEMPTED"}) {
    EXPECT_TRUE(FinalState(state)) << state;
  }
  for (const char* state : {"PENDING", "RUNNING", "COMPLETING", "REQUEUED", "SUSPENDED", ""}) {
    EXPECT_FALSE(FinalState(state)) << state;
  }
}

TEST(SlurmQueueTest, TheJobIdOfSbatchParsable) {
  EXPECT_EQ(ParsableJobId("1234\n"), "1234");
  EXPECT_EQ(ParsableJobId("77;cluster\n"), "77");
  EXPECT_EQ(ParsableJobId("Submitted batch job 5\n"), std::nullopt);
  EXPECT_EQ(ParsableJobId(""), std::nullopt);
}

TEST(SlurmQueueTest, SlurmsOwnWordsOnOneLine) {
  RunOutcome refused;
  refused.wait_status = 1 << 8;
  refused.error_output =
      "sbatch: error: invalid partition specified: x\n"
      "sbatch: error: Batch job submission failed: Invalid partition name specified\n";
  EXPECT_EQ(SlurmFailure("sbatch", refused),
            "sbatch: error: invalid partition specified: x; sbatch: error: Batch job submission "
            "failed: Invalid partition name specified");
  RunOutcome missing;
  missing.start_error = ENOENT;
  EXPECT_THAT(SlurmFailure("sbatch", missing), testing::HasSubstr("sbatch"));
  EXPECT_THAT(SlurmFailure("sbatch", missing), testing::HasSubstr("No such file"));
}

}  // namespace
}  // namespace batch
