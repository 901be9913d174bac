// Outputs written safely: a set of files is all prepared before any is put
// in place, and a failure to prepare one leaves none of them, and no
// temporary file, behind.
#include "devhost/tool/io/pending_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives each test an empty folder of its own and lists what is in it, which is how the tests
// notice a temporary file left behind.
class PendingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the test's name, so tests of this suite running side by side don't share
    // one.
    folder_ =
        fs::temp_directory_path() /
        ("pending-files-" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left; the tests compare complete listings.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const {
    return (folder_ / name).string();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no fixed order, so they are sorted before being
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Reads in binary so that no byte is translated. A file that can't be opened reads as an empty
  // string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder_;
};

const std::vector<unsigned char> kBytes = {'a', 'b', 'c'};

TEST_F(PendingFiles, NothingIsInPlaceUntilEveryFileIsCommitted) {
  devhost::PendingFileSet set;
  std::string why;
  ASSERT_TRUE(set.Prepare(Path("one.png"), kBytes, &why)) << why;
  ASSERT_TRUE(set.Prepare(Path("two.png"), {'x'}, &why)) << why;
  // Only the temporary files so far, named after their outputs.
  const std::vector<std::string> prepared = Names();
  ASSERT_EQ(prepared.size(), 2u);
  EXPECT_THAT(prepared[0], HasSubstr(".one.png."));
  EXPECT_THAT(prepared[1], HasSubstr(".two.png."));

  // Records what the callback is told: each file's index in the order of the Prepare calls, and
  // its final path.
  std::vector<std::pair<size_t, std::string>> committed;
  std::string failed;
  ASSERT_TRUE(set.CommitAll(
      [&](size_t i, const std::string& path) {
        committed.emplace_back(i, path);
      },
      &failed, &why))
      << why;
  EXPECT_THAT(committed, ElementsAre(std::make_pair(0u, Path("one.png")),
                                     std::make_pair(1u, Path("two.png"))));
  EXPECT_THAT(Names(), ElementsAre("one.png", "two.png"));
  EXPECT_EQ(Read(Path("one.png")), "abc");
  EXPECT_EQ(Read(Path("two.png")), "x");
}

TEST_F(PendingFiles, AFailureToPrepareLeavesNothingBehind) {
  {
    // The inner block ends the set's life before the folder is listed; its destructor has to
    // remove the temporary file of one.png.
    devhost::PendingFileSet set;
    std::string why;
    ASSERT_TRUE(set.Prepare(Path("one.png"), kBytes, &why)) << why;
    EXPECT_FALSE(set.Prepare(Path("missing/two.png"), kBytes, &why));
    EXPECT_THAT(why, HasSubstr("no folder"));
    // A folder already stands where the output should go, so this Prepare must refuse too.
    fs::create_directories(folder_ / "a-folder.png");
    EXPECT_FALSE(set.Prepare(Path("a-folder.png"), kBytes, &why));
    EXPECT_THAT(why, HasSubstr("a folder"));
  }
  // The set is gone uncommitted: its temporary files with it.
  EXPECT_THAT(Names(), ElementsAre("a-folder.png"));
}

TEST_F(PendingFiles, ACommitReplacesTheOldFileWhole) {
  {
    // The block closes the stream, so the old content is on disk before Prepare runs. It is longer
    // than the new bytes, so writing over it without truncating would leave a tail.
    std::ofstream old(Path("out.png"), std::ios::binary);
    old << "an older and longer file";
  }
  devhost::PendingFile pending;
  std::string why;
  ASSERT_TRUE(pending.Prepare(Path("out.png"), kBytes, &why)) << why;
  // Prepare must not have touched the old file; only Commit replaces it.
  EXPECT_EQ(Read(Path("out.png")), "an older and longer file");
  ASSERT_TRUE(pending.Commit(&why)) << why;
  EXPECT_EQ(Read(Path("out.png")), "abc");
  EXPECT_THAT(Names(), ElementsAre("out.png"));
}

}  // namespace
