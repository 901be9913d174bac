// The devhost tool run as a separate process, as a user runs it: the real
// plug-in's about text and parameters, usage errors, and plug-ins that are
// missing, do not load, have no "main", fail, or leak.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Starts the built tool through the shell and judges it by what a user would get: its exit code
// and its printed text. The tests hand an argument string to RunDevhost and then search the
// returned Outcome. The about and info tests look closely at successful output, while one
// parameterised test runs a table made up mostly of failures. In that table 2 goes with a command
// line that can't be understood and 3 with a plug-in that can't be used or misbehaves.
struct Outcome {
  int status = -1;     // the exit code, -1 when it did not exit
  std::string output;  // standard output and standard error together
};

// The arguments reach the shell as they stand, so a caller separates them with spaces and must
// quote a path that may hold one.
Outcome RunDevhost(const std::string& arguments) {
  const std::string command =
      std::string("'") + DEVHOST_PATH + "' " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return outcome;
  }
  char buffer[4096];
  size_t got;
  // Reads to the end of the output before closing, so the child is never cut off in the middle of
  // writing. The buffer has no terminator, hence the append by count.
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    outcome.output.append(buffer, got);
  }
  // pclose gives a wait status, not the exit code itself, so it has to be unpacked. Anything but a
  // normal exit keeps the -1, which no test expects.
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  return outcome;
}

TEST(DevhostTool, AboutShowsTheTextWithLineBreaks) {
  const Outcome run = RunDevhost("about");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Pixvale Bevel And Emboss, v1.2\n\n"));
  EXPECT_THAT(run.output,
              HasSubstr("\n\nRecreates Pixvale's Bevel And Emboss layer "
                        "effect"));
  EXPECT_THAT(run.output, Not(HasSubstr("\r")));
  // The blanks that pad the plug-in's last line stay out of a file or a
  // pipe too, not only off a terminal.
  EXPECT_THAT(run.output, Not(HasSubstr(" \n")));
  EXPECT_THAT(run.output, ::testing::EndsWith("layer effect\n"));
}

TEST(DevhostTool, InfoShowsTheSevenParametersInOrder) {
  const Outcome run = RunDevhost("info");
  ASSERT_EQ(run.status, 0) << run.output;
  const char* lines[] = {
      "parameter 0: the input layer (the host's)",
      "parameter 1: \"Color\" colour, default #FFFFFF alpha 255",
      "parameter 2: \"Angle\" angle, default 120.0 degrees",
      "parameter 3: \"Depth\" slider, default 5.0, accepted 1.0 to 20.0, "
      "slider 1.0 to 20.0, precision 1",
      "parameter 4: \"Blur\" slider, default 5.0, accepted 0.0 to 50.0, "
      "slider 0.0 to 50.0, precision 1",
      "parameter 5: \"Direction\" popup, default 2 \"Down\", choices 1 "
      "\"Up\", 2 \"Down\"",
      "parameter 6: \"Style\" popup, default 1 \"Emboss\", choices 1 "
      "\"Emboss\", 2 \"Pillow Emboss\"",
      "parameter 7: \"Show Bevel:\" popup, default 2 \"Shadow\", choices 1 "
      "\"Highlight\", 2 \"Shadow\"",
  };
  // Each search starts past the previous match, which is what enforces the order. The added line
  // break makes a line match only if it ends there, so extra text after it fails. The assertion
  // must stop the test, since npos + 1 would wrap to 0 and search from the top again.
  size_t from = 0;
  for (const char* line : lines) {
    const size_t at = run.output.find(std::string(line) + "\n", from);
    ASSERT_NE(at, std::string::npos) << line << "\n in:\n" << run.output;
    from = at + 1;
  }
  EXPECT_THAT(run.output, Not(HasSubstr("parameter 8")));
  EXPECT_THAT(run.output, Not(HasSubstr("Clipping")));
}

// The name becomes part of the test's name, so it may hold only letters and digits. An empty list
// of shown texts checks the exit code alone.
struct ToolCase {
  const char* name;
  std::string arguments;
  int status;
  std::vector<std::string> shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the command line for a failed case
// instead of raw bytes.
void PrintTo(const ToolCase& c, std::ostream* out) {
  *out << "devhost " << c.arguments;
}

class DevhostToolFailure : public ::testing::TestWithParam<ToolCase> {};

TEST_P(DevhostToolFailure, IsReportedWithItsExitCode) {
  const ToolCase& c = GetParam();
  const Outcome run = RunDevhost(c.arguments);
  EXPECT_EQ(run.status, c.status) << run.output;
  for (const std::string& text : c.shown) {
    EXPECT_THAT(run.output, HasSubstr(text));
  }
}

// These paths appear twice in a case: quoted in the arguments, and bare in the expected text,
// because the message must name the plug-in at fault.
const std::string kNoMain = FAKE_NO_MAIN_PATH;
const std::string kSetupFails = FAKE_SETUP_FAILS_PATH;
const std::string kLeaks = FAKE_LEAKS_HANDLE_PATH;
const std::string kNotALibrary = NOT_A_LIBRARY_PATH;

INSTANTIATE_TEST_SUITE_P(
    Cases, DevhostToolFailure,
    ::testing::Values(
        ToolCase{
            "NoCommand", "", 2, {"no command given; the commands are about"}},
        ToolCase{"TwoCommands", "about info", 2, {}},
        ToolCase{"UnknownOption", "about --frobnicate", 2, {}},
        ToolCase{"Help", "--help", 0, {"about", "info", "--plugin"}},
        ToolCase{"MissingPlugin",
                 "info --plugin /nonexistent/VXE_Bevel_Emboss.so",
                 3,
                 {"/nonexistent/VXE_Bevel_Emboss.so", "no such file"}},
        ToolCase{"NotALibrary",
                 "about --plugin '" + kNotALibrary + "'",
                 3,
                 {kNotALibrary, "cannot load"}},
        ToolCase{"NoMain",
                 "--plugin '" + kNoMain + "' about",
                 3,
                 {kNoMain, "no entry point \"main\""}},
        ToolCase{"SetupFails",
                 "about --plugin '" + kSetupFails + "'",
                 3,
                 {kSetupFails, "global setup failed with code 13",
                  "the fake refuses to start"}},
        ToolCase{"LeaksItsHandle",
                 "about --plugin '" + kLeaks + "'",
                 3,
                 {"A fake\nthat leaks", "1 handle(s) left alive"}}),
    [](const ::testing::TestParamInfo<ToolCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
