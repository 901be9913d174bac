// Every kind of bad input, bad option and failing plug-in, for devhost's
// PNG commands run as a process: each with its one-line message, its exit
// code and no file left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using devhost_test::Bytes;
using devhost_test::Outcome;
using ::testing::HasSubstr;

// Adds nothing to ToolFolder but a name of its own; PngFailure builds on it and brings in the
// parameter.
class FailureTool : public devhost_test::ToolFolder {};

// The build passes each library's path as a macro. They are kept as std::string so that the PlugIn
// cases below can join them into a command line with +, which two plain string literals would not
// allow.
const std::string kNoMain = FAKE_NO_MAIN_PATH;
const std::string kSetupFails = FAKE_SETUP_FAILS_PATH;
// The fake that leaks its global-state handle serves here for another trait: it answers the params
// setup with success yet calls nothing that adds a parameter. Devhost then counts 0 where its
// options set 7, and stops before a render.
const std::string kDeclaresNothing = FAKE_LEAKS_HANDLE_PATH;
// This fake and the next pass every call on to the real plug-in and misuse a handle only after a
// render has returned. Setup and the parameters therefore succeed, and the failure shows up at the
// render.
const std::string kRenderLeaks = FAKE_RENDER_LEAKS_PATH;
const std::string kRenderDisposesTwice = FAKE_RENDER_DISPOSES_TWICE_PATH;

// A good layer, and files that are not: each kind of bad input.
void PutInputs(devhost_test::ToolFolder* test) {
  // The damaged files are built from these bytes, so each differs from a readable PNG by its one
  // flaw, and the message a case expects can come from that flaw alone.
  const Bytes good =
      devhost_test::EncodeRgba8(devhost_test::FixtureLayer("blobs"));
  test->Put("good.png", good);
  test->Put("empty.png", {});
  // Six bytes of plain text without the PNG signature, so the refusal is "not a PNG file" and not
  // the "truncated" that half.png gets.
  test->Put("text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  // The first half of the bytes, signature and header included, so the file starts as a PNG and
  // then stops. no-end.png below is the narrower cut: an IEND chunk is 12 bytes (length 4, type 4,
  // no data, checksum 4), and dropping just those leaves all the image data in place.
  test->Put("half.png",
            Bytes(good.begin(), good.begin() + long(good.size() / 2)));
  // Everything but IEND: cut after the image data.
  test->Put("no-end.png", Bytes(good.begin(), good.end() - 12));
  // A wrong checksum on the header.
  Bytes crc = good;
  // ChunkData gives the offset of the chunk's data. IHDR holds 13 bytes of data, so 13 further on
  // is the first byte of its checksum. The xor flips one bit, which changes the byte whatever its
  // value was, while the header fields stay correct.
  crc[devhost_test::ChunkData(crc, "IHDR") + 13] ^= 0x40;
  test->Put("crc.png", crc);
  // A wrong checksum on an ancillary chunk (a comment before the image
  // data), which a decoder may drop unsaid: damaged all the same.
  const size_t afterHeader = devhost_test::ChunkData(good, "IHDR") + 13 + 4;
  // Everything up to the end of the header chunk: signature 8, length 4, type 4, data 13 and
  // checksum 4, so 33 bytes. The new chunk has to start exactly on this boundary, or the decoder
  // would see a broken chunk layout instead of a wrong checksum.
  Bytes text(good.begin(), good.begin() + long(afterHeader));
  // Length 10, type, "Comment\0hi", and a checksum of zero.
  const Bytes chunk = {0,   0,   0,   10,  't', 'E', 'X', 't', 'C', 'o', 'm',
                       'm', 'e', 'n', 't', 0,   'h', 'i', 0,   0,   0,   0};
  // The 22 bytes are length 4, type 4, data 10 and checksum 4. If the text changes, the length
  // byte must change with it: "Comment" is 7, the zero separator 1 and "hi" 2, which makes 10.
  text.insert(text.end(), chunk.begin(), chunk.end());
  // The rest of the good file follows unchanged, so the added chunk is the only difference from
  // good.png.
  text.insert(text.end(), good.begin() + long(afterHeader), good.end());
  test->Put("text-crc.png", text);
  // A sound PNG, one pixel high, wider than the host takes.
  test->Put("wide.png",
            devhost_test::EncodePng(30001, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8,
                                    Bytes(30001, 7)));
}

// An aggregate, filled in by position in the tables below. The output comes last and has a
// default, so that a case whose command names out.png, or names no output at all, can leave it
// out.
struct FailureCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique within its suite. "Missing" can stand in both BadInput and PlugIn because
  // the suite's prefix tells them apart.
  const char* name;
  // Written as in a shell, quotes included: '' stands for an empty argument, and the plug-in paths
  // are put in single quotes so that one with a space stays a single word.
  std::string arguments;
  // In these tables 2 stands for bad input, bad usage or an output that cannot be written, 3 for a
  // library that does not load, does not fit or misuses the host, and 1 for an error that the
  // plug-in's own render reports.
  int status;
  std::vector<std::string> shown;  // parts of the one line on stderr
  // Given where the command names another output. Where that name is itself a folder or a pipe
  // made by the test, as with folder.png, the case gives a path beneath it instead, since the name
  // exists before and after the run.
  std::string output = "out.png";  // must not exist afterwards
};

// GoogleTest finds this through the namespace of FailureCase and prints the command line when a
// case fails. Without it the parameter would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << "devhost " << c.arguments;
}

// One test body serves the three suites below: a new kind of failure needs a row in a table, not a
// new test.
class PngFailure : public FailureTool,
                   public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PngFailure, IsOneLineWithItsCodeAndLeavesNoFile) {
  const FailureCase& c = GetParam();
  // The whole set is written for each case, even though a case uses one or two of the files, so
  // that no row depends on another having run.
  PutInputs(this);
  // The plain name is for the input case. The one ending in .png is for the output case, where a
  // name without that ending would be refused for its spelling before devhost looked at what it
  // is.
  fs::create_directories(At("folder"));
  fs::create_directories(At("folder.png"));
  // Nothing ever opens the other end of these pipes, so a plain open of one would block. The pipe
  // cases therefore also show that devhost looks at the file type before it opens the file; if it
  // did not, the run would hang rather than fail. ASSERT is used because without the pipe the case
  // would test something else.
  ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(At("pipe.png").c_str(), 0600), 0);
  // Taken once all inputs are in place and before devhost runs, so that any difference afterwards
  // is devhost's doing.
  const std::set<std::string> before = Files();
  // The list of names would not show a file overwritten in place, so the bytes of the input are
  // kept as well. This is what guards the OutputIsTheInput case.
  const Bytes goodBefore = devhost_test::ReadFile(At("good.png"));

  const Outcome run = Devhost(c.arguments);
  EXPECT_EQ(run.status, c.status) << run.err;
  // The line count and the "devhost: " prefix are judged on what Problems picks out of stderr,
  // while the expected texts are looked for in all of it. The newline count of 1 also requires the
  // line to be ended.
  const std::string problems = devhost_test::Problems(run.err);
  EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 1) << run.err;
  EXPECT_THAT(problems, ::testing::StartsWith("devhost: "));
  for (const std::string& text : c.shown) {
    EXPECT_THAT(run.err, HasSubstr(text));
  }
  // Files lists files and not the folders that hold them, so a folder left behind, such as "o" in
  // BlurOutOfRange, is caught only here. A path beneath a regular file, like good.png/out.png,
  // counts as not existing and does not make exists throw.
  EXPECT_FALSE(fs::exists(At(c.output)));
  EXPECT_EQ(Files(), before);  // no temporary file either
  EXPECT_EQ(devhost_test::ReadFile(At("good.png")), goodBefore);
  // Writing a temporary file and renaming it onto this name would leave a regular file here.
  EXPECT_EQ(fs::status(At("pipe")).type(), fs::file_type::fifo);
}

// Each row ends with 2, whether the input cannot be read or the output cannot be placed. The size
// limit is tested one pixel past its edge: wide.png is 30001 wide against 30000. The truncated
// file is tried with preview as well as render, since both commands read a layer. The lambda at
// the end turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    BadInput, PngFailure,
    ::testing::Values(
        FailureCase{"Missing",
                    "render missing.png out.png",
                    2,
                    {"missing.png: no such file"}},
        FailureCase{"Folder",
                    "render folder out.png",
                    2,
                    {"folder: a folder, not a PNG file"}},
        FailureCase{
            "Pipe", "render pipe out.png", 2, {"pipe: not a regular file"}},
        FailureCase{"Empty",
                    "render empty.png out.png",
                    2,
                    {"empty.png: an empty file"}},
        FailureCase{"NotAPng",
                    "render text.png out.png",
                    2,
                    {"text.png: not a PNG file"}},
        FailureCase{"Truncated",
                    "render half.png out.png",
                    2,
                    {"half.png: truncated PNG file"}},
        FailureCase{"CutBeforeItsEnd",
                    "render no-end.png out.png",
                    2,
                    {"no-end.png: truncated PNG file"}},
        FailureCase{"BadChecksum",
                    "render crc.png out.png",
                    2,
                    {"crc.png: damaged PNG file: a chunk's checksum is wrong"}},
        FailureCase{"BadChecksumOnAComment",
                    "render text-crc.png out.png",
                    2,
                    {"text-crc.png: damaged PNG file: a chunk's checksum is "
                     "wrong"}},
        FailureCase{"TooWide",
                    "render wide.png out.png",
                    2,
                    {"wide.png: a PNG of 30001 x 1 pixels, larger than the "
                     "host's limit of 30000"}},
        FailureCase{"PreviewOfABadFile",
                    "preview half.png out.png",
                    2,
                    {"half.png: truncated PNG file"}},
        FailureCase{"NoFolderForTheOutput",
                    "render good.png nowhere/out.png",
                    2,
                    {"nowhere/out.png: cannot be written: no folder nowhere"},
                    "nowhere/out.png"},
        FailureCase{"OutputUnderAFile",
                    "render good.png good.png/out.png",
                    2,
                    {"good.png/out.png: cannot be written: no folder "
                     "good.png"},
                    "good.png/out.png"},
        FailureCase{"EmptyInputPath",
                    "render '' out.png",
                    2,
                    {"devhost: \"\": no such file"}},
        FailureCase{"EmptyOutputPath",
                    "render good.png ''",
                    2,
                    {"devhost: \"\": not a .png name"}},
        FailureCase{"OutputNotNamedPng",
                    "render good.png out.jpg",
                    2,
                    {"devhost: out.jpg: not a .png name; devhost writes PNG "
                     "files only"},
                    "out.jpg"},
        FailureCase{"OutputNamedOnlyPng",
                    "render good.png .png/",
                    2,
                    {"not a .png name"},
                    ".png"},
        FailureCase{"EmptyDemoFolder",
                    "demo ''",
                    2,
                    {"devhost: \"\": the output folder cannot be made"},
                    "demo.png"},
        FailureCase{"OutputIsAFolder",
                    "render good.png folder.png",
                    2,
                    {"folder.png: a folder; the output must be a file"},
                    "folder.png/good.png"},
        FailureCase{"OutputIsAPipe",
                    "render good.png pipe.png",
                    2,
                    {"pipe.png: not a regular file"},
                    "pipe.png/good.png"},
        FailureCase{"OutputIsTheInput",
                    "render good.png ./good.png",
                    2,
                    {"./good.png: is the input file"},
                    "out.png"}),
    [](const auto& test) { return std::string(test.param.name); });

// The rows that name an input use good.png, so only the command line can be at fault. The message
// repeats the offending option as typed, and for --vary the inner refusal follows the outer one:
// in blur=2,x the 2 is accepted and the x refused, giving "--vary blur=2,x: --blur x: not a
// decimal number". OutputTooLarge differs in kind: its ratio is accepted, and the refusal comes
// only once frame setup has asked for its size.
INSTANTIATE_TEST_SUITE_P(
    BadUsage, PngFailure,
    ::testing::Values(
        FailureCase{"UnknownOption",
                    "render good.png out.png --frobnicate",
                    2,
                    {"devhost: --frobnicate: not an option of render",
                     "(see devhost render --help)"}},
        // The option first, the nearest option, the command's help.
        FailureCase{"MisspeltOption",
                    "render good.png out.png --colour white",
                    2,
                    {"devhost: --colour: not an option of render; did you "
                     "mean --color? (see devhost render --help)"}},
        FailureCase{"MisspeltCompositeOption",
                    "composite good.png out.png --highlite-mode normal",
                    2,
                    {"--highlite-mode: not an option of composite; did you "
                     "mean --highlight-mode?"}},
        FailureCase{"OptionGivenTwice",
                    "render good.png out.png --blur 3 --blur=4",
                    2,
                    {"devhost: --blur: given twice; give each option once "
                     "(see devhost render --help)"}},
        FailureCase{"OneWordTooMany",
                    "render good.png out.png extra",
                    2,
                    {"\"extra\": one word more than render takes"}},
        FailureCase{"NoOutput", "render good.png", 2, {"OUT is required"}},
        FailureCase{"UnknownCommand",
                    "rendr good.png out.png",
                    2,
                    {"unknown command \"rendr\"", "(see devhost --help)"}},
        FailureCase{"NoCommand",
                    "",
                    2,
                    {"devhost: no command given; the commands are about, "
                     "info, render,",
                     "(see devhost --help)"}},
        FailureCase{"UnknownOptionWithoutACommand",
                    "--frobnicate",
                    2,
                    {"--frobnicate: unknown option"}},
        FailureCase{"Malformed",
                    "render good.png out.png --depth abc",
                    2,
                    {"--depth abc: not a decimal number"}},
        FailureCase{"OutOfRange",
                    "render good.png out.png --depth 25",
                    2,
                    {"--depth 25: out of range; \"Depth\" accepts 1.0 to "
                     "20.0"}},
        FailureCase{"BlurOutOfRange",
                    "batch good.png --out-dir o --blur 51",
                    2,
                    {"\"Blur\" accepts 0.0 to 50.0"},
                    "o"},
        FailureCase{"NotAChoice",
                    "render good.png out.png --style flat",
                    2,
                    {"--style flat: not a choice of \"Style\"; choose emboss "
                     "or pillow-emboss"}},
        FailureCase{"NotAColour",
                    "render good.png out.png --color whitish",
                    2,
                    {"--color whitish: not a colour"}},
        FailureCase{"NotABlendMode",
                    "composite good.png out.png --shadow-mode burn",
                    2,
                    {"--shadow-mode burn: not a mode; choose normal, screen "
                     "or multiply"}},
        FailureCase{"OpacityOverAHundred",
                    "composite good.png out.png --highlight-opacity 101",
                    2,
                    {"--highlight-opacity 101: above 100%"}},
        FailureCase{"NotABackground",
                    "composite good.png out.png --background stripes",
                    2,
                    {"--background stripes: not a background"}},
        FailureCase{"VaryUnknown",
                    "sheet good.png out.png --vary size=1,2",
                    2,
                    {"--vary size=1,2: not an option to vary"}},
        FailureCase{"VaryWithoutValues",
                    "sheet good.png out.png --vary blur",
                    2,
                    {"--vary blur: give the values"}},
        FailureCase{"VaryBadValue",
                    "sheet good.png out.png --vary blur=2,x",
                    2,
                    {"--vary blur=2,x: --blur x: not a decimal number"}},
        FailureCase{"VaryOutOfRange",
                    "sheet good.png out.png --vary depth=2,99",
                    2,
                    {"--vary depth=2,99: --depth 99: out of range"}},
        FailureCase{"VaryAndTheOption",
                    "sheet good.png out.png --vary blur=2,3 --blur 4",
                    2,
                    {"--vary blur and --blur both given"}},
        FailureCase{"ScaleAndDownsample",
                    "render good.png out.png --scale 1/2 --downsample 1/2",
                    2,
                    {"--scale 1/2: --scale sets the downsample itself"}},
        FailureCase{"ScaleEnlarging",
                    "render good.png out.png --scale 2/1",
                    2,
                    {"--scale 2/1: N must not exceed D"}},
        FailureCase{"Enlarging",
                    "render good.png out.png --downsample 3/2",
                    2,
                    {"--downsample 3/2: N must not exceed D"}},
        FailureCase{"OnlyOneDirection",
                    "render good.png out.png --downsample-x 1/2",
                    2,
                    {"--downsample-x requires --downsample-y"}},
        FailureCase{"BothKindsOfRatio",
                    "render good.png out.png --downsample 1/2 --downsample-x "
                    "1/2 --downsample-y 1/2",
                    2,
                    {"excludes"}},
        // Frame setup asks for 30000 x 30000 at 1/1000: more than devhost
        // allocates.
        FailureCase{"OutputTooLarge",
                    "render good.png out.png --downsample 1/1000",
                    2,
                    {"good.png: frame setup asked for an output of 30000 x "
                     "30000 pixels"}},
        FailureCase{"PreviewTakesNoSide",
                    "preview good.png out.png --show highlight",
                    2,
                    {"--show"}},
        FailureCase{"PreviewTakesNoColour",
                    "preview good.png out.png --color 000000",
                    2,
                    {"--color"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Here the input and options are sound and the library is at fault. The code and text in
// SetupFails are those the fake returns, 13 and "the fake refuses to start". In LeaksAHandle and
// DisposesTwice the real render has already returned when the fake misuses the host, so these rows
// also show that a finished picture is not written after a misuse. OutOfMemory expects 1, not 3,
// because the plug-in reports that error itself.
INSTANTIATE_TEST_SUITE_P(
    PlugIn, PngFailure,
    ::testing::Values(
        FailureCase{"Missing",
                    "render good.png out.png --plugin /nonexistent/VXE.so",
                    3,
                    {"/nonexistent/VXE.so: no such file"}},
        FailureCase{"NoMain",
                    "render good.png out.png --plugin '" + kNoMain + "'",
                    3,
                    {kNoMain, "no entry point \"main\""}},
        FailureCase{"SetupFails",
                    "preview good.png out.png --plugin '" + kSetupFails + "'",
                    3,
                    {kSetupFails,
                     "global setup failed with code 13: the fake "
                     "refuses to start"}},
        FailureCase{
            "DeclaresOtherParameters",
            "render good.png out.png --plugin '" + kDeclaresNothing + "'",
            3,
            {"declared 0 parameters; devhost's options set 7"}},
        FailureCase{"LeaksAHandle",
                    "render good.png out.png --plugin '" + kRenderLeaks + "'",
                    3,
                    {kRenderLeaks, "misused the host",
                     "render left 1 handle(s) alive"}},
        FailureCase{
            "DisposesTwice",
            "preview good.png out.png --plugin '" + kRenderDisposesTwice + "'",
            3,
            {"misused the host", "was already disposed"}},
        // The plug-in's own out-of-memory error, with its message.
        FailureCase{"OutOfMemory",
                    "render good.png out.png --refuse-handles-over 2000",
                    1,
                    {"good.png: render failed with code 4: Not enough memory "
                     "to create blur for Pixvale Layer Effect."}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
