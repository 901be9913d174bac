// devhost --help, a command's help, an unknown command, and --version and
// info, run as a process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bevel_version.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

using devhost_test::Outcome;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test runs devhost as a process through Devhost, which takes the arguments as one string and
// gives an Outcome: the exit status, standard output and standard error. The tests then match the
// help, version and error texts against these three. Most of the wording is compared literally, so
// a change to devhost's texts has to be made here too.
class HelpTool : public devhost_test::ToolFolder {};

// Squeezes each run of spaces and newlines into one space, so that a phrase is found wherever the
// help wraps its lines: "default\n    down" becomes "default down". Blanks at the start are
// dropped, one space stays for a run at the end, and tabs pass unchanged.
std::string Words(const std::string& text) {
  std::string words;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank) {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      // Only the first blank of a run gets here, since the next one finds the space already at the
      // end.
      words += ' ';
    }
  }
  return words;
}

TEST_F(HelpTool, HelpNamesTheCommandsOptionsAndExitCodes) {
  Outcome run = Devhost("--help");
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"render", "preview", "composite", "sheet", "batch", "demo", "about",
        "info", "--plugin", "--version", "Commands:", "Exit codes:",
        "  0  done", "  1  the plug-in returned an error",
        "  2  bad usage or bad input", "  3  the plug-in could not be loaded",
        "Examples:\n  devhost demo\n"}) {
    // Matched in the raw output, not through Words, so the indents and the line break after
    // "Examples:" count.
    EXPECT_THAT(run.out, HasSubstr(text));
  }
  run = Devhost("render --help");
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"--color COLOR", "--angle DEG", "--depth N", "--blur N",
        "--direction WORD", "--style WORD", "--show WORD", "--downsample N/D",
        "--downsample-x N/D", "--downsample-y N/D", "--scale N/D",
        "--alpha-from alpha|luminance",
        // Defaults, ranges and choices, from the declared records.
        "default #ffffff", "counter-clockwise from 3 o'clock",
        "any value; default 120.0", "1.0 to 20.0; default 5.0",
        "0.0 to 50.0; default 5.0", "choices up or down; default down",
        "choices emboss or pillow-emboss; default emboss",
        "choices highlight or shadow; default shadow", "like down",
        "as a host does for a draft render", "2 x Blur + 2",
        "Examples: devhost render layer.png",
        // The exit codes are told once, in devhost --help.
        "The exit codes: see devhost --help."}) {
    // Through Words, so the texts above must hold single spaces and no line breaks, or they can
    // never match.
    EXPECT_THAT(Words(run.out), HasSubstr(text));
  }
  // The match minds case: the pointer "The exit codes: see devhost --help." has a small e and does
  // not trip it.
  EXPECT_THAT(run.out, Not(HasSubstr("Exit codes:")));
  // Without the plug-in, the help still shows, and says where to look.
  run = Devhost("render --help --plugin /nonexistent/VXE.so");
  EXPECT_EQ(run.status, 0);
  // The ranges come from the plug-in, so without one the help points to devhost info in their
  // place. The status stays 0 and standard error empty: a plug-in that is not there is no failure
  // for help.
  EXPECT_THAT(Words(run.out), HasSubstr("default and range: see devhost info"));
  EXPECT_EQ(run.err, "");
  run = Devhost("composite --help");
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"--highlight-color COLOR", "--shadow-color COLOR",
        "--highlight-mode MODE", "default screen", "default multiply",
        "--highlight-opacity PERCENT", "--background COLOR|checker|none",
        "--side-by-side",
        "(75 or 75%) or a fraction of 1 (0.75); default 75"}) {
    EXPECT_THAT(Words(run.out), HasSubstr(text));
  }
  // Composite has options for the highlight and the shadow side by side, so the option choosing
  // one of them must not be listed.
  EXPECT_THAT(run.out, Not(HasSubstr("--show")));
  run = Devhost("sheet --help");
  EXPECT_THAT(run.out, HasSubstr("--vary NAME=V1,V2,..."));
  EXPECT_THAT(Words(run.out),
              HasSubstr("given twice, the first makes the rows"));
  run = Devhost("preview --help");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, HasSubstr("--angle DEG"));
  EXPECT_THAT(run.out, Not(HasSubstr("--show")));
  // An option such as --highlight-color would not trip this, as it has a single hyphen before
  // "color".
  EXPECT_THAT(run.out, Not(HasSubstr("--color")));
  run = Devhost("batch --help");
  EXPECT_THAT(run.out, HasSubstr("--out-dir DIR"));
  // The space at the end closes the placeholder, so "--jobs NUM" would not pass for "--jobs N".
  EXPECT_THAT(run.out, HasSubstr("--jobs N "));
  EXPECT_THAT(Words(run.out),
              HasSubstr("1 to 1024; default the number of cores"));
  EXPECT_THAT(run.out, HasSubstr("--recursive"));
}

TEST_F(HelpTool, HelpHasExamplesAndNoParserTags) {
  // The empty string stands for devhost --help itself. The others end in a space because "--help"
  // is appended directly.
  for (const char* command :
       {"", "about ", "info ", "render ", "preview ", "composite ", "sheet ",
        "batch ", "demo ", "serve "}) {
    const Outcome run = Devhost(std::string(command) + "--help");
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_THAT(run.out, HasSubstr("Examples:\n  devhost ")) << command;
    // The parser's own words stay out, and so does the option for tests.
    for (const char* tag : {":UINT", ":INT", "in [", "Excludes",
                            "Needs:", "REQUIRED", "--refuse-handles-over",
                            "SUBCOMMAND", "Subcommands", "Positionals"}) {
      EXPECT_THAT(run.out, Not(HasSubstr(tag))) << command << tag;
    }
    // Lines fit a terminal of 80 columns.
    size_t start = 0;
    // Measures each line without its newline. For "ab\ncd" the first pass takes 0 to 2, the second
    // 3 to 5, and start becomes 6, which ends the loop.
    while (start < run.out.size()) {
      // A last line without a newline makes find give npos; the minimum turns that into the end of
      // the text, so this line is measured too.
      const size_t end = std::min(run.out.find('\n', start), run.out.size());
      EXPECT_LE(end - start, 79u)
          << command << ": " << run.out.substr(start, end - start);
      start = end + 1;
    }
  }
  // The option for tests still works.
  PutLayer("layer.png", devhost_test::FixtureLayer("dot"));
  const Outcome refused =
      Devhost("render layer.png out.png --refuse-handles-over 10");
  EXPECT_NE(refused.status, 0);
}

TEST_F(HelpTool, UnknownCommandNamesTheNearest) {
  // The second member is the start of the expected message, so a case may leave out what follows,
  // as the first does with the rest of the command list. In the third case an option with a value
  // stands before the command, and the value must not be taken for the command.
  const struct {
    const char* arguments;
    const char* why;
  } cases[] = {
      {"frobnicate --help",
       "devhost: unknown command \"frobnicate\"; the commands are about, "
       "info, render, preview, composite, sheet, batch"},
      {"rendr a.png b.png",
       "devhost: unknown command \"rendr\"; did you mean render? (see "
       "devhost --help)\n"},
      {"--plugin x.so compsite --help",
       "devhost: unknown command \"compsite\"; did you mean composite?"},
      {"composite a.png b.png --color red",
       "devhost: --color: not an option of composite; the two sides have "
       "colours of their own: --highlight-color and --shadow-color"},
  };
  for (const auto& c : cases) {
    const Outcome run = Devhost(c.arguments);
    // 2 is bad usage. The case with --plugin x.so gives it as well, not 3, so the unknown command
    // is reported ahead of any failure to load that library.
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_THAT(run.err, ::testing::StartsWith(c.why)) << c.arguments;
    // The whole message is one line, ended by its newline.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  }
}

// One release number, the project's: devhost's line and the plug-in's, one
// line each; the packed number of global setup is info's.
TEST_F(HelpTool, VersionNamesDevhostAndThePlugInByOneReleaseNumber) {
  const Outcome run = Devhost("--version");
  EXPECT_EQ(run.status, 0) << run.err;
  // "devhost 1.2", then "plug-in 1.2 (PATH)" naming the library devhost
  // found beside itself.
  const std::string devhostLine = "devhost " BEVEL_RELEASE "\n";
  // BEVEL_RELEASE is joined to the text beside it as adjacent string literals, so it must stay a
  // quoted string and not become a number.
  const std::string pluginLine = "plug-in " BEVEL_RELEASE " (";
  ASSERT_THAT(run.out, ::testing::StartsWith(devhostLine + pluginLine));
  // Stops at the dot, as the library's extension differs between platforms.
  EXPECT_THAT(run.out, HasSubstr("VXE_Bevel_Emboss."));
  EXPECT_THAT(run.out, ::testing::EndsWith(")\n"));
  // With the start and the end fixed above, two newlines leave no room for a third line.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
  EXPECT_THAT(run.out, Not(HasSubstr("0x00090601")));
  const Outcome info = Devhost("info");
  EXPECT_EQ(info.status, 0) << info.err;
  // Both forms are the same number: 0x00090601 is 9 * 65536 + 6 * 256 + 1 = 591361. Only the first
  // line of info is fixed here.
  EXPECT_THAT(info.out, ::testing::StartsWith("plug-in version 591361 "
                                              "(0x00090601), as its global "
                                              "setup gives it\n"));
}

}  // namespace
