#include "filesys/file_commit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/error.h"

namespace filesys {
namespace {

namespace fs = std::filesystem;

class FileCommitTest : public testing::Test {
 public:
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
  // Every entry under the folder with what it is and holds, to compare before and after.
  std::string Tree() const {
    std::set<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      const fs::path& path = entry.path();
      std::string line = path.string() + " ";
      if (entry.is_symlink()) {
        line += "-> " + fs::read_symlink(path).string();
      } else if (entry.is_regular_file()) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        line += "= " + bytes.str();
      } else {
        line += std::to_string(static_cast<int>(entry.status().type()));
      }
      lines.insert(line);
    }
    std::string tree;
    for (const std::string& line : lines) tree += line + "\n";
    return tree;
  }
  std::string Staging(const std::string& name = "") const {
    return Path(kStagingFolderName) + (name.empty() ? "" : "/" + name);
  }

  std::string folder_;
};

TEST_F(FileCommitTest, AllFilesReplaceTheirPredecessorsAndNothingElseIsLeft) {
  Put("REZULT.BAS", "old a");
  FileCommit commit(folder_);
  commit.Add("REZULT.BAS").Write("new a");
  commit.Add("AUDAR.BAS").Write("new b");
  EXPECT_EQ(Read("REZULT.BAS"), "old a") << "nothing is in place before Apply";
  commit.Apply();
  EXPECT_EQ(Read("REZULT.BAS"), "new a");
  EXPECT_EQ(Read("AUDAR.BAS"), "new b");
  EXPECT_EQ(Listing(), (std::set<std::string>{"REZULT.BAS", "AUDAR.BAS"}));
}

TEST_F(FileCommitTest, OneFileOfAnyNameIsReplacedWithoutARecord) {
  Put("my table.csv", "old");
  FileCommit commit(folder_);
  commit.Add("my table.csv").Write("new");
  commit.Apply();
  EXPECT_EQ(Read("my table.csv"), "new");
  EXPECT_EQ(Listing(), (std::set<std::string>{"my table.csv"}));
}

TEST_F(FileCommitTest, AFileThatCannotBePutInPlaceLeavesEveryOldOneAndNoNewOne) {
  Put("REZULT.BAS", "old a");
  fs::create_directories(Path("RUN.json/in the way"));
  {
    FileCommit commit(folder_);
    commit.Add("REZULT.BAS").Write("new a");
    commit.Add("AUDAR.BAS").Write("new b");
    commit.Add("RUN.json").Write("new c");
    try {
      commit.Apply();
      ADD_FAILURE() << "applied";
    } catch (const console::Error& error) {
      EXPECT_NE(std::string(error.what()).find("/RUN.json: "), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(Read("REZULT.BAS"), "old a");
  EXPECT_EQ(Listing(), (std::set<std::string>{"REZULT.BAS", "RUN.json"}));
}

TEST_F(FileCommitTest, OneFileThatCannotBePutInPlaceIsNamedAndTheFolderLeftAsItWas) {
  fs::create_directories(Path("table.csv/in the way"));
  FileCommit commit(folder_);
  commit.Add("table.csv").Write("new");
  try {
    commit.Apply();
    ADD_FAILURE() << "applied";
  } catch (const console::Error& error) {
    EXPECT_EQ(std::string(error.what()),
              folder_ + "/table.csv: не удаётся заменить файл: " + std::strerror(EISDIR));
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"table.csv"}));
}

TEST_F(FileCommitTest, AGivenUpCommitRemovesItsNewFiles) {
  Put("REZULT.BAS", "old a");
  {
    FileCommit commit(folder_);
    commit.Add("REZULT.BAS").Write("new a");
  }
  EXPECT_EQ(Read("REZULT.BAS"), "old a");
  EXPECT_EQ(Listing(), (std::set<std::string>{"REZULT.BAS"}));
}

// What a crash leaves, made by hand as a commit makes it: the new files staged under the commit's
// identifier, the predecessor's second name, and the record with their inodes.
class CrashedCommit {
 public:
  static constexpr char kId[] = "0123456789abcdef0123456789abcdef";

  explicit CrashedCommit(const FileCommitTest& test) : test_(test) {
    fs::create_directories(test_.Staging());
  }
  // A new file; `renamed`: the crash came after it was put in place.
  void New(const std::string& name, const std::string& text, bool renamed) {
    const std::string staged = std::string(kStagingFolderName) + "/" + name + "." + kId;
    test_.Put(staged, text);
    const ino_t inode = Inode(test_.Path(staged));
    std::optional<ino_t> predecessor;
    if (fs::exists(test_.Path(name))) {
      predecessor = Inode(test_.Path(name));
      EXPECT_EQ(::link(test_.Path(name).c_str(), test_.Staging(name + "." + kId + ".old").c_str()),
                0);
    }
    if (renamed) fs::rename(test_.Path(staged), test_.Path(name));
    lines_ += name + "\t" + std::to_string(inode) + "\t" +
              (predecessor ? std::to_string(*predecessor) : "new") + "\n";
  }
  void WriteRecord() const {
    test_.Put(std::string(kStagingFolderName) + "/record",
              std::string("pipesurge commit 2\n") + kId + "\n" + lines_ + "end\n");
  }

 private:
  static ino_t Inode(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
  }
  const FileCommitTest& test_;
  std::string lines_;
};

TEST_F(FileCommitTest, ACrashedCommitIsFinishedWhenItsRecordIsThereAndUndoneOtherwise) {
  struct Case {
    const char* what;
    bool record;
    bool a_renamed;
    const char* expected_a;
    const char* expected_b;  // "" for none
    const char* said;
  };
  const Case cases[] = {
      {"record, one renamed", true, true, "new a", "new b", "доведена до конца (файлов: 2)"},
      {"record, none renamed", true, false, "new a", "new b", "доведена до конца"},
      {"no record", false, false, "old a", "", "отменена, прежние файлы на месте"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Put("REZULT.BAS", "old a");
    CrashedCommit crashed(*this);
    crashed.New("AUDAR.BAS", "new b", false);
    crashed.New("REZULT.BAS", "new a", c.a_renamed);
    if (c.record) crashed.WriteRecord();

    const std::optional<std::string> said = FinishInterruptedCommit(folder_);
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find(folder_ + ": "), std::string::npos) << *said;
    EXPECT_NE(said->find(c.said), std::string::npos) << *said;
    EXPECT_EQ(Read("REZULT.BAS"), c.expected_a);
    EXPECT_EQ(Read("AUDAR.BAS"), c.expected_b);
    EXPECT_EQ(Listing().count(kStagingFolderName), 0u);
    EXPECT_EQ(Listing().count("AUDAR.BAS"), *c.expected_b ? 1u : 0u);
  }
  EXPECT_EQ(FinishInterruptedCommit(folder_), std::nullopt) << "nothing left to do";
}

TEST_F(FileCommitTest, ACommitThatCannotBeFinishedIsUndone) {
  Put("REZULT.BAS", "old a");
  CrashedCommit crashed(*this);
  crashed.New("AUDAR.BAS", "new b", true);  // renamed before the crash
  crashed.New("REZULT.BAS", "new a", false);
  crashed.New("RUN.json", "new c", false);
  crashed.WriteRecord();
  fs::create_directories(Path("RUN.json/in the way"));  // after the crash
  // REZULT.BAS is renamed before RUN.json fails; both go back, and AUDAR.BAS, new, goes.
  const std::optional<std::string> said = FinishInterruptedCommit(folder_);
  ASSERT_TRUE(said.has_value());
  EXPECT_NE(said->find("отменена"), std::string::npos) << *said;
  EXPECT_EQ(Read("REZULT.BAS"), "old a");
  EXPECT_EQ(Listing(), (std::set<std::string>{"REZULT.BAS", "RUN.json"}));
}

// A staging folder that no commit of this program left: recovery touches nothing, in the folder
// or beyond it, and says what it found.
TEST_F(FileCommitTest, WhatACommitDoesNotLeaveIsRefusedAndLeftUntouched) {
  const std::string victim = Path("victim");
  const std::string staging = victim + "/" + kStagingFolderName;
  const std::string id = CrashedCommit::kId;
  auto put = [](const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  };
  auto record = [&](const std::string& lines) {
    fs::create_directory(staging);
    put(staging + "/record", "pipesurge commit 2\n" + id + "\n" + lines + "end\n");
  };
  struct Case {
    std::string what;
    std::function<void()> plant;
    std::string found;
  };
  std::vector<Case> cases = {
      {"staging a link to a sibling", [&] { fs::create_directory_symlink("../sibling", staging); },
       "символическая ссылка"},
      {"staging a link to the parent", [&] { fs::create_directory_symlink("..", staging); },
       "символическая ссылка"},
      {"staging a link to /", [&] { fs::create_directory_symlink("/", staging); },
       "символическая ссылка"},
      {"staging a FIFO", [&] { ::mkfifo(staging.c_str(), 0600); }, "именованный канал"},
      {"staging a file", [&] { put(staging, "x"); }, "не папка (обычный файл)"},
      {"record a FIFO",
       [&] {
         fs::create_directory(staging);
         ::mkfifo((staging + "/record").c_str(), 0600);
       },
       "именованный канал"},
      {"record a link",
       [&] {
         fs::create_directory(staging);
         fs::create_symlink("../../sibling/important.txt", staging + "/record");
       },
       "символическая ссылка"},
      {"record too large", [&] { record(std::string(1 << 20, 'x') + "\n"); }, "больше 65536 байт"},
      {"record of the old kind",
       [&] {
         fs::create_directory(staging);
         put(staging + "/record",
             "pipesurge commit\nnotes.txt\tnew\ntrub1.bas\tnew\n..\tnew\nend\n");
       },
       "запись не того вида"},
      {"a foreign file staged",
       [&] {
         fs::create_directory(staging);
         put(staging + "/notes.txt", "mine");
       },
       "notes.txt: чужой файл"},
      {"a staged file the record does not prove",
       [&] {
         record("REZULT.BAS\t12345\tnew\n");
         put(staging + "/REZULT.BAS." + id, "forged");
       },
       "которого запись не называет"},
  };
  // Names a record may not hold, each in an otherwise well-formed record.
  for (const std::string name : {"notes.txt", "trub1.bas\tnew\n..", ".", "/etc/passwd",
                                 "../sibling/REZULT.BAS", "trub01.bas", "trub101.bas"}) {
    cases.push_back({"record naming " + name, [&, name] { record(name + "\t12345\tnew\n"); },
                     "запись не того вида"});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(victim);
    fs::create_directories(Path("sibling"));
    put(Path("sibling/important.txt"), "important");
    put(Path("sibling/REZULT.BAS"), "sibling's");
    put(Path("parent.txt"), "parent's");
    put(victim + "/notes.txt", "notes");
    put(victim + "/trub1.bas", "segment");
    c.plant();
    const std::string before = Tree();

    try {
      const FolderLock lock = ClaimFolder(victim, "test");
      ADD_FAILURE() << "claimed";
    } catch (const console::Error& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(staging, 0), 0u) << message;
      EXPECT_NE(message.find(c.found), std::string::npos) << message;
      EXPECT_NE(message.find("не трогает"), std::string::npos) << message;
    }
    EXPECT_EQ(Tree(), before);
  }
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
