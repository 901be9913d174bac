// An existing output the user protected, run as a process: every command
// that writes refuses it in one line and leaves it as it was, and the help
// says how to replace it on purpose. As root, a file with no write bit is
// protected; run as another user (where the system lets this test switch
// to one), so is a file only its owner may write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/png_fixture.h"

namespace {

namespace fs = std::filesystem;
using devhost_test::Bytes;
using devhost_test::Outcome;
using ::testing::HasSubstr;

constexpr char kRefusal[] =
    "write-protected, so devhost does not replace it; to replace it, remove "
    "it or make it writable (chmod u+w) first\n";

class ProtectedOutputs : public ::testing::Test {
 public:
  void SetUp() override {
    std::random_device seed;
    folder_ = fs::temp_directory_path() /
              ("devhost-protected-" + std::to_string(seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    ASSERT_TRUE(devhost_test::WriteFile(
        folder_ / "in.png",
        devhost_test::EncodeRgba8(devhost_test::FixtureLayer("dot"))));
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  fs::path At(const std::string& name) const { return folder_ / name; }
  Outcome Devhost(const std::string& arguments) {
    return devhost_test::RunDevhost(arguments, folder_);
  }
  // A file that stands for an earlier output, with its mode.
  void PutOld(const std::string& name, fs::perms mode) {
    fs::create_directories(At(name).parent_path());
    ASSERT_TRUE(devhost_test::WriteFile(At(name), kOld));
    fs::permissions(At(name), mode);
  }

  const Bytes kOld = {'o', 'l', 'd'};
  fs::path folder_;
};

TEST_F(ProtectedOutputs, EveryCommandThatWritesRefusesAReadOnlyOutput) {
  struct Case {
    const char* arguments;
    const char* output;
    int status;
  };
  for (const Case& c : {
           Case{"render in.png out.png", "out.png", 2},
           Case{"composite in.png out.png", "out.png", 2},
           Case{"composite in.png out.png --side-by-side", "out.png", 2},
           Case{"preview in.png out.png", "out.png", 2},
           Case{"sheet in.png out.png --vary blur=2,4", "out.png", 2},
           Case{"demo shown", "shown/demo.png", 2},
       }) {
    PutOld(c.output, fs::perms::owner_read | fs::perms::group_read);
    const Outcome run = Devhost(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.err, std::string("devhost: ") + c.output + ": " + kRefusal)
        << c.arguments;
    EXPECT_EQ(devhost_test::ReadFile(At(c.output)), kOld) << c.arguments;
    fs::permissions(At(c.output), fs::perms::owner_write,
                    fs::perm_options::add);
    fs::remove(At(c.output));
  }
  // The demo wrote none of its files.
  EXPECT_TRUE(fs::is_empty(At("shown")));
}

// A batch fails the protected file alone and writes the others.
TEST_F(ProtectedOutputs, ABatchFailsTheProtectedFileAndGoesOn) {
  fs::copy_file(At("in.png"), At("b.png"));
  PutOld("out/in.png", fs::perms::owner_read);
  const Outcome run = Devhost("batch in.png b.png --out-dir out --jobs 1");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, std::string("devhost: out/in.png: ") + kRefusal);
  EXPECT_THAT(run.out, HasSubstr("[1/2] in.png: failed\n"
                                 "[2/2] b.png -> out/b.png\n"));
  EXPECT_EQ(devhost_test::ReadFile(At("out/in.png")), kOld);
  EXPECT_TRUE(fs::exists(At("out/b.png")));
}

// An output the user may write is replaced as before, and keeps its mode.
TEST_F(ProtectedOutputs, AWritableOutputIsReplaced) {
  PutOld("out.png", fs::perms::owner_read | fs::perms::owner_write);
  const Outcome run = Devhost("render in.png out.png");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(devhost_test::ReadFile(At("out.png")), kOld);
  // It keeps its mode.
  EXPECT_EQ(fs::status(At("out.png")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// Another user's file, which only its owner may write, in a folder anyone
// may write to: the rename would be allowed, the file is not this user's
// to replace. Switching to another user takes root; elsewhere the check's
// table (protected_output_test) stands for it.
TEST_F(ProtectedOutputs, AnotherUsersFileIsNotReplaced) {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and setpriv to run devhost as another user";
  }
  fs::permissions(folder_, fs::perms::all);
  PutOld("out.png", fs::perms::owner_read | fs::perms::owner_write |
                        fs::perms::group_read | fs::perms::others_read);
  const std::string command = "cd '" + folder_.string() +
                              "' && setpriv --reuid=65534 --regid=65534 "
                              "--clear-groups '" DEVHOST_PATH
                              "' render in.png out.png >/dev/null 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string refusal = std::string("devhost: out.png: ") + kRefusal;
  EXPECT_EQ(devhost_test::ReadFile(At("err.txt")),
            Bytes(refusal.begin(), refusal.end()));
  EXPECT_EQ(devhost_test::ReadFile(At("out.png")), kOld);
  // Root, whom the system lets write it, replaces it, as cp does.
  const Outcome asRoot = Devhost("render in.png out.png");
  EXPECT_EQ(asRoot.status, 0) << asRoot.err;
  EXPECT_NE(devhost_test::ReadFile(At("out.png")), kOld);
}

// The help's words, whatever lines it wraps them into.
std::string Unwrapped(const std::string& text) {
  std::string words;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n';
    if (!space || (!words.empty() && words.back() != ' ')) {
      words.push_back(space ? ' ' : c);
    }
  }
  return words;
}

TEST_F(ProtectedOutputs, TheHelpSaysHowToReplaceOne) {
  for (const char* command :
       {"render", "composite", "preview", "sheet", "batch"}) {
    const Outcome help = Devhost(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_THAT(Unwrapped(help.out), HasSubstr("unless it is write-protected"))
        << command;
    EXPECT_THAT(Unwrapped(help.out),
                HasSubstr("remove it or make it writable first to replace it"))
        << command;
  }
}

}  // namespace
