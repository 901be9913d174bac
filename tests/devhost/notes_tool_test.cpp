// The warnings and notes devhost's PNG commands give on standard error: a
// layer without transparency, and the defaults that surprise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devhost/tool/image/alpha_source.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

using devhost::Image;
using devhost::ParamValues;
using devhost_test::Bytes;
using devhost_test::InProcess;
using devhost_test::kDefaults;
using devhost_test::Outcome;
using devhost_test::SameImage;
using devhost_test::With;
using ::testing::HasSubstr;
using ::testing::Not;

// The tests put layers in the fixture's folder, run devhost on them and look at which stream a
// warning or note lands on. Pictures are compared with a render made in this process.
class NotesTool : public devhost_test::ToolFolder {};

TEST_F(NotesTool,
       ALayerWithoutTransparencyIsWarnedOfOrTakesItsAlphaFromBrightness) {
  // An opaque layer, dark with a bright disc: its own alpha gives a relief
  // along the frame's edge only.
  Image opaque = Image::Blank(40, 30);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      // A disc of radius 9 about (20, 15), clear of the frame: on row 15 it covers x from 12 to
      // 28, as 8 * 8 = 64 is below 81 and 9 * 9 is not.
      const bool disc = (x - 20) * (x - 20) + (y - 15) * (y - 15) < 81;
      opaque.at(x, y) =
          disc ? Pixel8{255, 250, 240, 230} : Pixel8{255, 5, 10, 0};
    }
  }
  // One layer that must be warned of, and one with transparency that must not.
  PutLayer("opaque.png", opaque);
  PutLayer("clear.png", devhost_test::FixtureLayer("blobs"));
  // The whole text, with the file named as it was on the command line.
  const std::string warning =
      "warning: opaque.png: the layer has no transparency (every pixel is "
      "opaque), and the bevel follows the layer's alpha: only the frame's "
      "edge will show; --alpha-from luminance makes the alpha from its "
      "brightness\n";
  for (const char* command : {"render", "composite", "preview"}) {
    const Outcome run =
        Devhost(std::string(command) + " opaque.png out.png --blur 2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(warning)) << command;
    EXPECT_THAT(run.out, Not(HasSubstr("warning:"))) << command;
    // The warning is in run.err and Problems still gives nothing, so a warning does not count as a
    // problem.
    EXPECT_EQ(devhost_test::Problems(run.err), "") << command;
  }
  // Apart from the loop because sheet is given something to vary.
  const Outcome sheet =
      Devhost("sheet opaque.png out.png --vary blur=1,2 --direction up");
  EXPECT_THAT(sheet.err, HasSubstr(warning));
  const Outcome clear = Devhost("render clear.png out.png");
  EXPECT_THAT(clear.err, Not(HasSubstr("warning:")));

  // With --alpha-from luminance: the render of the layer whose alpha is its
  // brightness, and no warning.
  const Outcome bright = Devhost(
      "render opaque.png out.png --alpha-from luminance --blur 2 --color navy");
  ASSERT_EQ(bright.status, 0) << bright.err;
  EXPECT_THAT(bright.err, Not(HasSubstr("warning:")));
  // The expected picture takes the other route: the alpha is made here, on a copy, and the plug-in
  // renders the result in this process.
  Image fromBrightness = opaque;
  devhost::AlphaFromLuminance(&fromBrightness);
  // The two changes must mirror the options of the run above. Blur is 16.16 fixed point, so 2 is 2
  // * 65536 = 0x20000, and navy is alpha 255, red 0, green 0, blue 128.
  const devhost::RenderResult expected =
      InProcess(fromBrightness, With(kDefaults, [](ParamValues* v) {
                  v->blur = 0x20000;
                  v->color = {255, 0, 0, 128};
                }));
  Image written;
  // Every run in this test writes to the same out.png, so it has to be read before another render
  // replaces it.
  ASSERT_TRUE(Decoded("out.png", &written));
  EXPECT_TRUE(SameImage(written, expected.output));
  const Outcome wrong = Devhost("render opaque.png out.png --alpha-from red");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_THAT(wrong.err,
              HasSubstr("--alpha-from red: not a source of the alpha; choose "
                        "alpha or luminance"));
}

// A note depends on whether the option was given, not on its value: --direction down and --color
// white ask for the very defaults and still silence it. Varying the direction in a sheet counts as
// giving it. Render is noted for its colour, composite and sheet for their direction.
TEST_F(NotesTool, NotesOnTheDefaultsThatSurprise) {
  PutLayer("layer.png", devhost_test::FixtureLayer("dot"));
  // Only the start of each note is matched; the wording after it is free.
  const char* kSunken = "note: Direction is down, the plug-in's default";
  const char* kWhite = "note: the colour is white, the plug-in's default";
  const struct {
    const char* arguments;
    const char* note;  // null: none
  } cases[] = {
      {"composite layer.png out.png", kSunken},
      {"composite layer.png out.png --side-by-side", kSunken},
      {"sheet layer.png out.png --vary blur=2,3", kSunken},
      {"composite layer.png out.png --direction up", nullptr},
      {"composite layer.png out.png --direction down", nullptr},
      {"sheet layer.png out.png --vary direction=up,down", nullptr},
      {"render layer.png out.png", kWhite},
      {"render layer.png out.png --color white", nullptr},
      {"render layer.png out.png --color gold", nullptr},
  };
  for (const auto& c : cases) {
    const Outcome run = Devhost(c.arguments);
    // A failed run ends the whole test here, so the later cases are not tried.
    ASSERT_EQ(run.status, 0) << c.arguments << "\n" << run.err;
    // Notes go to standard error, beside the wrote line on a terminal.
    EXPECT_EQ(devhost_test::Problems(run.err), "") << c.arguments;
    EXPECT_THAT(run.out, Not(HasSubstr("note:"))) << c.arguments;
    if (c.note != nullptr) {
      EXPECT_THAT(run.err, HasSubstr(c.note)) << c.arguments;
    } else {
      // Stricter than the other branch: no note of any kind may appear, not just the two named
      // above.
      EXPECT_THAT(run.err, Not(HasSubstr("note:"))) << c.arguments;
    }
  }
  // Standard output holding the picture carries no note.
  const Outcome piped = Devhost("composite layer.png -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  Image image;
  std::string why;
  // All of standard output is decoded as the file. A PNG must begin with its signature, so a line
  // of text printed ahead of it would spoil the picture.
  EXPECT_TRUE(devhost_test::DecodePng(Bytes(piped.out.begin(), piped.out.end()),
                                      &image, &why))
      << why;
}

}  // namespace
