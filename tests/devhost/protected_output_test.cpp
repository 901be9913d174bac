// Outputs the user protected: who is refused which existing file, and the
// pending write that refuses it, leaving the file as it was. On Windows the
// read-only attribute is what protects a file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/pending_file.h"
#include "devhost/tool/platform/platform.h"

namespace {

namespace fs = std::filesystem;
using devhost::ExistingOutput;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ProtectedOutput, WhoMayReplaceWhichFile) {
  struct Case {
    const char* name;
    ExistingOutput file;
    bool superuser;
    bool refused;
  };
  const Case cases[] = {
      {"no file there", {false, false, false}, false, false},
      {"no file there, as root", {false, false, false}, true, false},
      {"a file this user may write", {true, true, true}, false, false},
      // Someone else's file that others may not write: writable by its
      // owner, not by this user.
      {"someone else's file", {true, true, false}, false, true},
      {"a file no one may write", {true, false, false}, false, true},
      // The system lets root write anything; devhost holds back only where
      // the mode says no one may.
      {"someone else's file, as root", {true, true, true}, true, false},
      {"a file no one may write, as root", {true, false, true}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devhost::IsProtectedOutput(c.file, c.superuser), c.refused)
        << c.name;
  }
}

class ProtectedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("protected-files-" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      fs::permissions(entry.path(), fs::perms::owner_write,
                      fs::perm_options::add, error);
    }
    fs::remove_all(folder_, error);
  }

  std::string Path(const std::string& name) const {
    return (folder_ / name).string();
  }
  void Put(const std::string& name, const std::string& text) {
    std::ofstream out(Path(name), std::ios::binary);
    out << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

const std::vector<unsigned char> kBytes = {'n', 'e', 'w'};

// What the write itself refuses, whoever runs it: a file with no write bit
// (the read-only attribute on Windows) is protected from root too.
TEST_F(ProtectedFiles, AReadOnlyFileIsNotReplaced) {
  Put("out.png", "kept");
  fs::permissions(Path("out.png"), fs::perms::owner_read);
  const ExistingOutput seen = devhost::LookAtOutput(Path("out.png"));
  EXPECT_TRUE(seen.exists);
  EXPECT_FALSE(seen.anyWriteBit);
  EXPECT_EQ(seen.userMayWrite, devhost::IsSuperuser());

  devhost::PendingFile pending;
  std::string why;
  EXPECT_FALSE(pending.Prepare(Path("out.png"), kBytes, &why));
  EXPECT_EQ(why, devhost::kProtectedOutputText);
#ifdef _WIN32
  EXPECT_THAT(why, HasSubstr("read-only"));
#else
  EXPECT_THAT(why, HasSubstr("write-protected"));
#endif
  EXPECT_THAT(why, HasSubstr("to replace it"));
  EXPECT_EQ(Read(Path("out.png")), "kept");
  EXPECT_THAT(Names(), ElementsAre("out.png"));  // no temporary file

  // Made writable again, it is replaced as any output is.
  fs::permissions(Path("out.png"), fs::perms::owner_write,
                  fs::perm_options::add);
  EXPECT_FALSE(devhost::IsProtectedOutput(
      devhost::LookAtOutput(Path("out.png")), devhost::IsSuperuser()));
  ASSERT_TRUE(pending.Prepare(Path("out.png"), kBytes, &why)) << why;
  ASSERT_TRUE(pending.Commit(&why)) << why;
  EXPECT_EQ(Read(Path("out.png")), "new");
}

// A protected file among a set's outputs: nothing of the set is written.
TEST_F(ProtectedFiles, OneProtectedFileStopsTheWholeSet) {
  Put("b.png", "kept");
  fs::permissions(Path("b.png"), fs::perms::owner_read);
  {
    devhost::PendingFileSet set;
    std::string why;
    ASSERT_TRUE(set.Prepare(Path("a.png"), kBytes, &why)) << why;
    EXPECT_FALSE(set.Prepare(Path("b.png"), kBytes, &why));
    EXPECT_EQ(why, devhost::kProtectedOutputText);
  }
  EXPECT_THAT(Names(), ElementsAre("b.png"));
  EXPECT_EQ(Read(Path("b.png")), "kept");
}

// Neither a missing file nor a folder is a protected output: they are
// written, or refused for what they are.
TEST_F(ProtectedFiles, OnlyAnExistingFileIsProtected) {
  EXPECT_FALSE(devhost::LookAtOutput(Path("none.png")).exists);
  fs::create_directories(folder_ / "dir.png");
  EXPECT_FALSE(devhost::LookAtOutput(Path("dir.png")).exists);
  EXPECT_TRUE(devhost::UserMayWrite(Path("none.png")));
}

}  // namespace
