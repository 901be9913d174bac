// The golden renders through the devhost process, as a user runs it: on
// Windows devhost.exe, under wine, loading the .CDX beside it. Each case of
// golden_renders.txt is written as a PNG, rendered by devhost, read back,
// and must give the recorded checksum and the very pixels of the plug-in's
// render of the same layer in this process. Every build checks the one
// committed file, so the builds agree byte for byte without any of them
// reading another's build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/devhost/clean_accounts.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/png_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Runs a program to its end and gives its exit code, or -1 when it did not
// start or did not exit. Its output goes where this program's goes.
#ifdef _WIN32
// One argument as the C runtime splits a command line: in quotes, with the
// backslashes before a quote, or before the closing one, doubled.
std::wstring Quoted(const std::string& argument) {
  std::wstring text = L"\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += wchar_t(static_cast<unsigned char>(c));
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

int RunProgram(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) {
    line += (line.empty() ? L"" : L" ") + Quoted(argument);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return int(code);
}
#else
int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) {
    pointers.push_back(const_cast<char*>(argument.c_str()));
  }
  pointers.push_back(nullptr);
  pid_t child;
  if (posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(),
                  environ) != 0) {
    return -1;
  }
  int status;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}
#endif

class GoldenProcess : public CleanAccountsTest {};

TEST_F(GoldenProcess, DevhostRendersEveryCaseAsRecordedAndAsThePlugin) {
  const fs::path work = GOLDEN_WORK_DIR;
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  ASSERT_FALSE(error) << work.string() << ": " << error.message();

  const std::vector<devhost_test::GoldenCase> cases =
      devhost_test::ReadGoldenCases();
  ASSERT_FALSE(cases.empty());
  for (const devhost_test::GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const devhost::Image layer = devhost_test::FixtureLayer(c.layer);
    ASSERT_FALSE(layer.pixels.empty()) << "no layer " << c.layer;
    const fs::path input = work / (c.name + "-layer.png");
    const fs::path output = work / (c.name + ".png");
    ASSERT_TRUE(
        devhost_test::WriteFile(input, devhost_test::EncodeRgba8(layer)));

    std::vector<std::string> argv = {DEVHOST_PATH, "render", input.string(),
                                     output.string()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ASSERT_EQ(RunProgram(argv), 0) << "devhost render failed";
    devhost::Image written;
    std::string why;
    ASSERT_TRUE(
        devhost_test::DecodePng(devhost_test::ReadFile(output), &written, &why))
        << why;
    EXPECT_EQ(devhost_test::Hex64(devhost_test::Fnv1a64(written)), c.checksum)
        << written.width << " x " << written.height;

    const devhost_test::InProcessRender render =
        devhost_test::RenderInProcess(layer, c.arguments);
    ASSERT_EQ(render.problem, "");
    EXPECT_TRUE(devhost_test::SameImage(written, render.result.output));
  }
}

}  // namespace
