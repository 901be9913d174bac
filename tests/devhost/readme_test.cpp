// The README's example commands, read from README.md itself so that they
// cannot drift from what devhost does: in a fresh folder, after `devhost
// demo out` (what `make demo` leaves), each one exits 0, and every file it
// says it wrote is there and is a PNG.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/devhost/png_fixture.h"

namespace {

namespace fs = std::filesystem;
using devhost_test::Outcome;

constexpr char kPrefix[] = "build/release/devhost/devhost ";

// The lines of the README's sh blocks that run devhost as the README tells
// a user to, without the path of devhost.
std::vector<std::string> ExampleCommands() {
  std::ifstream readme(README_PATH);
  std::vector<std::string> commands;
  std::string line;
  bool inShell = false;
  while (std::getline(readme, line)) {
    if (line.rfind("```", 0) == 0) {
      inShell = !inShell && line == "```sh";
      continue;
    }
    if (inShell && line.rfind(kPrefix, 0) == 0) {
      commands.push_back(line.substr(sizeof(kPrefix) - 1));
    }
  }
  return commands;
}

// What a command's report says it wrote: "wrote PATH (" and "-> PATH".
std::vector<std::string> WrittenFiles(const std::string& out) {
  std::vector<std::string> files;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("wrote ", 0) == 0) {
      files.push_back(line.substr(6, line.find(" (") - 6));
    }
    if (const size_t arrow = line.find(" -> "); arrow != std::string::npos) {
      files.push_back(line.substr(arrow + 4));
    }
  }
  return files;
}

class Readme : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    folder_ = fs::temp_directory_path() /
              ("devhost-readme-" + std::to_string(seed()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  fs::path folder_;
};

TEST_F(Readme, EveryExampleRunsAsWritten) {
  const std::vector<std::string> commands = ExampleCommands();
  // The README shows at least the finished bevel, a sheet and a batch.
  ASSERT_GE(commands.size(), 3u) << README_PATH;
  const Outcome demo = devhost_test::RunDevhost("demo out", folder_);
  ASSERT_EQ(demo.status, 0) << demo.err;
  for (const std::string& command : commands) {
    const Outcome run = devhost_test::RunDevhost(command, folder_);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.err;
    EXPECT_EQ(devhost_test::Problems(run.err), "") << command;
    const std::vector<std::string> written = WrittenFiles(run.out);
    EXPECT_FALSE(written.empty()) << command << "\n" << run.out;
    for (const std::string& file : written) {
      devhost::Image image;
      std::string why;
      EXPECT_TRUE(devhost_test::DecodePng(
          devhost_test::ReadFile(folder_ / file), &image, &why))
          << command << ": " << file << ": " << why;
      // The command line names it: the user sees where it went.
      EXPECT_THAT(command,
                  ::testing::HasSubstr(fs::path(file).parent_path().string()))
          << command;
    }
  }
}

}  // namespace
