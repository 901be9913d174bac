// devhost render run as a process, as a user runs it, in a fresh folder
// each: its bytes compared with the plug-in's renders made in-process (a
// different path: no process, no PNG), for every option, every type of PNG
// input, the forms people type, and standard input and output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "devhost/tool/image/scale_layer.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

using devhost::Image;
using devhost::ParamValues;
using devhost::Ratio;
using devhost_test::Bytes;
using devhost_test::InProcess;
using devhost_test::kDefaults;
using devhost_test::Outcome;
using devhost_test::SameImage;
using devhost_test::With;
using ::testing::HasSubstr;
using ::testing::Not;

class RenderTool : public devhost_test::ToolFolder {};

struct RenderCase {
  const char* name;
  const char* layer;
  std::string options;
  ParamValues values;  // what the options mean, worked out by hand
  Ratio x{};
  Ratio y{};
  std::string settings = "";  // part of the Settings text
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class PngRender : public RenderTool,
                  public ::testing::WithParamInterface<RenderCase> {};

TEST_P(PngRender, WritesThePlugInsBytes) {
  const RenderCase& c = GetParam();
  const Image layer = devhost_test::FixtureLayer(c.layer);
  PutLayer("layer.png", layer);
  const Outcome run = Devhost("render layer.png out.png " + c.options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(devhost_test::Problems(run.err), "");
  Image written;
  ASSERT_TRUE(Decoded("out.png", &written));
  const devhost::RenderResult expected = InProcess(layer, c.values, c.x, c.y);
  ASSERT_EQ(expected.error, kHostOk) << expected.message;
  EXPECT_TRUE(SameImage(written, expected.output));
  EXPECT_THAT(
      run.out,
      HasSubstr("wrote out.png (" + std::to_string(expected.frameWidth) +
                " x " + std::to_string(expected.frameHeight) + ", layer at " +
                std::to_string(expected.frameOriginX) + "," +
                std::to_string(expected.frameOriginY) + ")"));
  EXPECT_EQ(Files(), (std::set<std::string>{"layer.png", "out.png"}));
  // The output's place against the layer, in pixels, and the settings.
  const Bytes file = devhost_test::ReadFile(At("out.png"));
  const size_t offs = devhost_test::ChunkData(file, "oFFs");
  ASSERT_NE(offs, 0u);
  const auto word = [&](size_t at) {
    return int32_t(uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 |
                   uint32_t{file[at + 2]} << 8 | file[at + 3]);
  };
  EXPECT_EQ(word(offs), -expected.frameOriginX);
  EXPECT_EQ(word(offs + 4), -expected.frameOriginY);
  EXPECT_EQ(file[offs + 8], 0);  // pixels
  const std::string bytes(file.begin(), file.end());
  EXPECT_THAT(bytes, HasSubstr(std::string("Settings") + '\0' + "color=#"));
  EXPECT_THAT(bytes, HasSubstr(c.settings));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngRender,
    ::testing::Values(
        RenderCase{"Defaults",
                   "blobs",
                   "",
                   kDefaults,
                   {},
                   {},
                   "color=#ffffff angle=120 depth=5 blur=5 direction=down "
                   "style=emboss show=shadow downsample=1/1"},
        RenderCase{
            "EveryOption",
            "blobs",
            "--angle 45.5 --depth 7 --blur 12.5 --direction up "
            "--style pillow-emboss --show highlight --color '#5AC81E'",
            {{255, 0x5A, 0xC8, 0x1E}, 0x2D8000, 0x70000, 0xC8000, 1, 2, 1},
            {},
            {},
            "color=#5ac81e angle=45.5 depth=7 blur=12.5 direction=up "
            "style=pillow-emboss show=highlight"},
        // Colour names, #RGB, and choice words in any case.
        RenderCase{"WordsInAnyCase", "edge",
                   "--color ORANGE --direction Up --style Pillow-Emboss "
                   "--show HIGHLIGHT",
                   With(kDefaults,
                        [](ParamValues* v) {
                          v->color = {255, 255, 165, 0};
                          v->direction = 1;
                          v->style = 2;
                          v->showBevel = 1;
                        })},
        RenderCase{"ShortColour", "edge", "--color '#f80'",
                   With(kDefaults,
                        [](ParamValues* v) {
                          v->color = {255, 255, 136, 0};
                        })},
        RenderCase{"Downsampled",
                   "noise",
                   "--downsample-x 1/2 --downsample-y 1/4 --blur 20 --angle "
                   "-60 --color 0a1464",
                   With(kDefaults,
                        [](ParamValues* v) {
                          v->blur = 0x140000;
                          v->angle = -0x3C0000;
                          v->color = {255, 10, 20, 100};
                        }),
                   {1, 2},
                   {1, 4},
                   "downsample-x=1/2 downsample-y=1/4"},
        RenderCase{"BothDownsampled",
                   "blobs",
                   "--downsample 2/3",
                   kDefaults,
                   {2, 3},
                   {2, 3}},
        // 2.00001 is 131072.655 units and 0.1 is 6553.6: both to the
        // nearest.
        RenderCase{"Rounded", "edge", "--depth 2.00001 --blur=0.1",
                   With(kDefaults,
                        [](ParamValues* v) {
                          v->depth = 0x20001;
                          v->blur = 6554;
                        })},
        RenderCase{"OnePixel", "dot", "--blur 0 --show highlight",
                   With(kDefaults,
                        [](ParamValues* v) {
                          v->blur = 0;
                          v->showBevel = 1;
                        })}),
    [](const auto& test) { return std::string(test.param.name); });

// --scale reduces the layer first and renders it as a draft at that ratio:
// a reduced render of a full-size file.
TEST_F(RenderTool, ScaleRendersTheReducedLayerAsADraft) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost("render layer.png out.png --scale 1/2");
  ASSERT_EQ(run.status, 0) << run.err;
  Image written;
  ASSERT_TRUE(Decoded("out.png", &written));
  const devhost::RenderResult expected =
      InProcess(devhost::ScaleLayer(layer, {1, 2}), kDefaults, {1, 2}, {1, 2});
  EXPECT_TRUE(SameImage(written, expected.output));
  // About half the full render's size.
  EXPECT_EQ(written.width, layer.width / 2 + 2 + 5);
  // The settings say the layer was reduced, so that a render that takes
  // them from the file reduces it too and writes the same bytes.
  const Bytes file = devhost_test::ReadFile(At("out.png"));
  const std::string text(file.begin(), file.end());
  EXPECT_THAT(text, HasSubstr(" scale=1/2"));
  EXPECT_THAT(text, Not(HasSubstr("downsample=")));
  const Outcome again =
      Devhost("render layer.png again.png --settings-from out.png");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(devhost_test::ReadFile(At("again.png")), file);
}

// Where the layer's alpha came from is a setting too: a render that takes
// the settings from the file makes the same bytes; the layer's own alpha is
// not written out, so other renders' settings read as before.
TEST_F(RenderTool, AlphaFromLuminanceIsKeptInTheSettings) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  for (const char* from : {"luminance", "alpha"}) {
    const std::string out = std::string(from) + ".png";
    const Outcome run =
        Devhost("render layer.png " + out + " --blur 3 --alpha-from " + from);
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes file = devhost_test::ReadFile(At(out));
    const std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find("alpha-from=luminance") != std::string::npos,
              std::string(from) == "luminance")
        << from;
    const Outcome again =
        Devhost("render layer.png again.png --settings-from " + out);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(devhost_test::ReadFile(At("again.png")), file) << from;
  }
}

// Every type the PNG library reads becomes the same 8-bit RGBA layer.
TEST_F(RenderTool, InputOfAnyTypeIsReadAsEightBitRgba) {
  constexpr uint32_t kWidth = 20;
  constexpr uint32_t kHeight = 14;
  std::mt19937 draw(9);
  // Four colours, each with its alpha: what the indexed file can hold too.
  const std::vector<Pixel8> palette = {
      {0, 10, 20, 30}, {255, 200, 40, 90}, {128, 90, 90, 250}, {40, 0, 0, 0}};
  std::vector<uint8_t> index(kWidth * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool inside = x > 3 && x < 16 && y > 2 && y < 11;
      index[y * kWidth + x] = static_cast<uint8_t>(inside ? 1 + draw() % 3 : 0);
    }
  }
  struct Encoding {
    const char* name;
    Image expected;  // the layer as 8-bit RGBA
    Bytes file;
  };
  std::vector<Encoding> encodings;
  {
    // Indexed, with the alphas in tRNS.
    Image expected = Image::Blank(kWidth, kHeight);
    for (size_t i = 0; i < index.size(); ++i) {
      expected.pixels[i] = palette[index[i]];
    }
    Bytes samples(index.begin(), index.end());
    encodings.push_back(
        {"indexed", expected,
         devhost_test::EncodePng(kWidth, kHeight, SPNG_COLOR_TYPE_INDEXED, 8,
                                 samples, palette)});
    // 16 bits per channel, each sample v * 257.
    Bytes wide;
    for (const Pixel8& p : expected.pixels) {
      for (uint8_t v : {p.red, p.green, p.blue, p.alpha}) {
        const uint16_t sample = static_cast<uint16_t>(v * 257);
        const unsigned char* bytes =
            reinterpret_cast<const unsigned char*>(&sample);
        wide.insert(wide.end(), bytes, bytes + 2);
      }
    }
    encodings.push_back(
        {"rgba16", expected,
         devhost_test::EncodePng(kWidth, kHeight,
                                 SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, wide)});
  }
  {
    // Grey with alpha, and opaque RGB.
    Image grey = Image::Blank(kWidth, kHeight);
    Image opaque = Image::Blank(kWidth, kHeight);
    Bytes greySamples;
    Bytes rgbSamples;
    for (size_t i = 0; i < index.size(); ++i) {
      const uint8_t level = static_cast<uint8_t>(draw() >> 24);
      const uint8_t alpha = palette[index[i]].alpha;
      grey.pixels[i] = {alpha, level, level, level};
      greySamples.insert(greySamples.end(), {level, alpha});
      const Pixel8 colour{255, level, uint8_t(255 - level), uint8_t(index[i])};
      opaque.pixels[i] = colour;
      rgbSamples.insert(rgbSamples.end(),
                        {colour.red, colour.green, colour.blue});
    }
    encodings.push_back({"grey-alpha", grey,
                         devhost_test::EncodePng(
                             kWidth, kHeight, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                             8, greySamples)});
    encodings.push_back(
        {"rgb", opaque,
         devhost_test::EncodePng(kWidth, kHeight, SPNG_COLOR_TYPE_TRUECOLOR, 8,
                                 rgbSamples)});
  }
  for (const Encoding& e : encodings) {
    ASSERT_FALSE(e.file.empty()) << e.name;
    Put("layer.png", e.file);
    const Outcome run = Devhost("render layer.png out.png --show highlight");
    ASSERT_EQ(run.status, 0) << e.name << ": " << run.err;
    Image written;
    ASSERT_TRUE(Decoded("out.png", &written)) << e.name;
    const devhost::RenderResult expected = InProcess(
        e.expected, With(kDefaults, [](ParamValues* v) { v->showBevel = 1; }));
    EXPECT_TRUE(SameImage(written, expected.output)) << e.name;
  }
}

TEST_F(RenderTool, WhatPeopleTypeGivesTheSameBytes) {
  PutLayer("layer.png", devhost_test::FixtureLayer("blobs"));
  // Each form beside the one devhost always took: the same picture.
  const struct {
    const char* typed;
    const char* canonical;
  } cases[] = {
      {"render layer.png a.png --color ff0",
       "render layer.png b.png --color '#ffff00'"},
      {"render layer.png a.png --color 'rgb(255, 215, 0)'",
       "render layer.png b.png --color gold"},
      {"render layer.png a.png --color 'rgb(100%,0%,50%)'",
       "render layer.png b.png --color '#ff0080'"},
      {"render layer.png a.png --style 'Pillow Emboss'",
       "render layer.png b.png --style pillow-emboss"},
      {"render layer.png a.png --scale 50%",
       "render layer.png b.png --scale 1/2"},
      {"render layer.png a.png --scale 0.25",
       "render layer.png b.png --scale 1/4"},
      {"composite layer.png a.png --highlight-opacity 0.5 --shadow-opacity 40%",
       "composite layer.png b.png --highlight-opacity 50 --shadow-opacity 40"},
      {"composite layer.png a.png --background lightgrey",
       "composite layer.png b.png --background d3d3d3"},
  };
  for (const auto& c : cases) {
    const Outcome typed = Devhost(c.typed);
    ASSERT_EQ(typed.status, 0) << c.typed << "\n" << typed.err;
    const Outcome canonical = Devhost(c.canonical);
    ASSERT_EQ(canonical.status, 0) << c.canonical << "\n" << canonical.err;
    Image a;
    Image b;
    ASSERT_TRUE(Decoded("a.png", &a));
    ASSERT_TRUE(Decoded("b.png", &b));
    EXPECT_TRUE(SameImage(a, b)) << c.typed;
  }
  // What is still refused says what it takes.
  const Outcome refused =
      Devhost("composite layer.png a.png --highlight-opacity 0.755");
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("--highlight-opacity 0.755: opacities "
                                     "are whole percentages"));
}

// --- Standard input and output ----------------------------------------------

TEST_F(RenderTool, DashIsStandardInputAndOutput) {
  const Image layer = devhost_test::FixtureLayer("edge");
  PutLayer("layer.png", layer);
  ASSERT_EQ(Devhost("render layer.png file.png --blur 2").status, 0);
  const Outcome run = Devhost("render - - --blur 2 < layer.png");
  ASSERT_EQ(run.status, 0) << run.err;
  // The layer has no transparency: with the picture on standard output,
  // the warning and the note are on standard error, never in the picture.
  EXPECT_EQ(run.err,
            "warning: standard input: the layer has no transparency (every "
            "pixel is opaque), and the bevel follows the layer's alpha: only "
            "the frame's edge will show; --alpha-from luminance makes the "
            "alpha from its brightness\n"
            "note: the colour is white, the plug-in's default: over "
            "white or a light background the render looks blank; give "
            "--color, or see devhost composite for the finished bevel\n");
  const Bytes file = devhost_test::ReadFile(At("file.png"));
  EXPECT_EQ(Bytes(run.out.begin(), run.out.end()), file);
  EXPECT_EQ(Files(), (std::set<std::string>{"layer.png", "file.png"}));
  // A sheet's legend goes beside the picture, not into it.
  ASSERT_EQ(Devhost("sheet layer.png sheet.png --vary blur=2,3").status, 0);
  const Outcome sheet = Devhost("sheet layer.png - --vary blur=2,3");
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(Bytes(sheet.out.begin(), sheet.out.end()),
            devhost_test::ReadFile(At("sheet.png")));
  EXPECT_THAT(sheet.err, HasSubstr("tile 2"));
  const Outcome empty = Devhost("render - out.png < /dev/null");
  EXPECT_EQ(empty.status, 2);
  EXPECT_THAT(empty.err, HasSubstr("standard input: standard input is empty"));
}

}  // namespace
