#include "filesys/file_commit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "console/error.h"

namespace filesys {
namespace {

namespace fs = std::filesystem;

class FileCommitTest : public testing::Test {
 protected:
  FileCommitTest() {
    char pattern[] = "/tmp/pipesurge-commit-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~FileCommitTest() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream file(Path(name), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  std::string Staging(const std::string& name = "") const {
    return Path(kStagingFolderName) + (name.empty() ? "" : "/" + name);
  }

  std::string folder_;
};

TEST_F(FileCommitTest, AllFilesReplaceTheirPredecessorsAndNothingElseIsLeft) {
  Put("A", "old a");
  FileCommit commit(folder_);
  commit.Add("A").Write("new a");
  commit.Add("B").Write("new b");
  EXPECT_EQ(Read("A"), "old a") << "nothing is in place before Apply";
  commit.Apply();
  EXPECT_EQ(Read("A"), "new a");
  EXPECT_EQ(Read("B"), "new b");
  EXPECT_EQ(Listing(), (std::set<std::string>{"A", "B"}));
}

TEST_F(FileCommitTest, AFileThatCannotBePutInPlaceLeavesEveryOldOneAndNoNewOne) {
  Put("A", "old a");
  fs::create_directories(Path("C/in the way"));
  {
    FileCommit commit(folder_);
    commit.Add("A").Write("new a");
    commit.Add("B").Write("new b");
    commit.Add("C").Write("new c");
    try {
      commit.Apply();
      ADD_FAILURE() << "applied";
    } catch (const console::Error& error) {
      EXPECT_NE(std::string(error.what()).find("/C: "), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(Read("A"), "old a");
  EXPECT_EQ(Listing(), (std::set<std::string>{"A", "C"}));
}

TEST_F(FileCommitTest, AGivenUpCommitRemovesItsNewFiles) {
  Put("A", "old a");
  {
    FileCommit commit(folder_);
    commit.Add("A").Write("new a");
  }
  EXPECT_EQ(Read("A"), "old a");
  EXPECT_EQ(Listing(), (std::set<std::string>{"A"}));
}

// What a crash leaves, made by hand: the staging folder with or without its record, some files
// already renamed.
TEST_F(FileCommitTest, ACrashedCommitIsFinishedWhenItsRecordIsCompleteAndUndoneOtherwise) {
  struct Case {
    const char* what;
    const char* record;
    bool a_renamed;
    const char* expected_a;
    const char* expected_b;  // "" for none
    const char* said;
  };
  const Case cases[] = {
      {"record complete, one renamed", "pipesurge commit\nA\treplaces\nB\tnew\nend\n", true,
       "new a", "new b", "доведена до конца (файлов: 2)"},
      {"record complete, none renamed", "pipesurge commit\nA\treplaces\nB\tnew\nend\n", false,
       "new a", "new b", "доведена до конца"},
      {"record cut short", "pipesurge commit\nA\treplaces\n", false, "old a", "",
       "отменена, прежние файлы на месте"},
      {"no record", nullptr, false, "old a", "", "отменена, прежние файлы на месте"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(Staging());
    Put("A", "old a");
    ASSERT_EQ(::link(Path("A").c_str(), Staging("A.old").c_str()), 0);
    Put(std::string(kStagingFolderName) + "/B", "new b");
    if (c.a_renamed) {
      Put("A", "new a");
    } else {
      Put(std::string(kStagingFolderName) + "/A", "new a");
    }
    if (c.record) Put(std::string(kStagingFolderName) + "/record", c.record);

    const std::optional<std::string> said = FinishInterruptedCommit(folder_);
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find(folder_ + ": "), std::string::npos) << *said;
    EXPECT_NE(said->find(c.said), std::string::npos) << *said;
    EXPECT_EQ(Read("A"), c.expected_a);
    EXPECT_EQ(Read("B"), c.expected_b);
    EXPECT_EQ(Listing().count(kStagingFolderName), 0u);
    EXPECT_EQ(Listing().count("B"), *c.expected_b ? 1u : 0u);
  }
  EXPECT_EQ(FinishInterruptedCommit(folder_), std::nullopt) << "nothing left to do";
}

TEST_F(FileCommitTest, ACommitThatCannotBeFinishedIsUndone) {
  fs::create_directories(Staging());
  Put("A", "old a");
  ASSERT_EQ(::link(Path("A").c_str(), Staging("A.old").c_str()), 0);
  Put("B", "new b");  // renamed before the crash
  Put(std::string(kStagingFolderName) + "/A", "new a");
  fs::create_directories(Path("C/in the way"));
  Put(std::string(kStagingFolderName) + "/C", "new c");
  Put(std::string(kStagingFolderName) + "/record",
      "pipesurge commit\nB\tnew\nA\treplaces\nC\tnew\nend\n");
  // A is renamed before C fails; both go back.
  const std::optional<std::string> said = FinishInterruptedCommit(folder_);
  ASSERT_TRUE(said.has_value());
  EXPECT_NE(said->find("отменена"), std::string::npos) << *said;
  EXPECT_EQ(Read("A"), "old a");
  EXPECT_EQ(Listing(), (std::set<std::string>{"A", "C"}));
}

TEST_F(FileCommitTest, ASecondWriterOfTheFolderIsRefusedByName) {
  const FolderLock first(folder_);
  try {
    const FolderLock second(folder_);
    ADD_FAILURE() << "two writers";
  } catch (const console::Error& error) {
    EXPECT_EQ(std::string(error.what()).rfind(folder_ + ": в эту папку уже пишет", 0), 0u)
        << error.what();
  }
}

}  // namespace
}  // namespace filesys
