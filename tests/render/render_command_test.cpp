// The render command through the entry point, with devhost's services and the
// host's call sequence: how the parameters become the job (the turned light,
// the scaling by the downsample factor, the plane shown, the colour), where
// the layer lands in the output and how it is trimmed, and the smallest
// outputs. Every case is checked pixel by pixel against the reference, given
// the job's values as worked out by hand.
#include <gtest/gtest.h>

#include <optional>

#include "host/plugin_main.h"
#include "tests/render/render_test_support.h"

namespace render_test {
namespace {

using bevel_reference::BevelSettings;
using devhost::ParamValues;
using devhost::Ratio;

constexpr Fixed Whole(int32_t value) { return value * 65536; }

class RenderFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    devhost::ResetFaults();
    const std::vector<std::string> misuse = devhost::TakeMisuseReports();
    for (const std::string& line : misuse) {
      ADD_FAILURE() << "devhost: " << line;
    }
  }
};

// Renders through the whole call sequence and compares with the reference.
// notAngle: a light the output must not match, so that a case about turning
// the light can tell.
void ExpectReferenceOutput(const devhost::RenderRequest& request,
                           const BevelSettings& expected,
                           std::optional<double> notAngle = std::nullopt) {
  const devhost::RenderResult result = devhost::RunRender(PluginMain, request);
  ASSERT_EQ(result.error, kHostOk) << result.message;
  const Picture placed = PlacedFor(request, result);
  const Picture actual = PictureOf(result.output);
  EXPECT_TRUE(
      SamePicture(actual, bevel_reference::RenderBevel(placed, expected)));
  if (notAngle) {
    BevelSettings other = expected;
    other.angle = *notAngle;
    EXPECT_FALSE(
        SamePicture(actual, bevel_reference::RenderBevel(placed, other)));
  }
}

struct RenderCase {
  const char* name;
  Picture (*layer)();
  ParamValues values;
  Ratio x{};
  Ratio y{};
  std::optional<int32_t> width{};
  std::optional<int32_t> height{};
  std::optional<int32_t> originX{};
  std::optional<int32_t> originY{};
  std::optional<Rect16> content{};
  BevelSettings expected{};
  std::optional<double> notAngle{};
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

Picture SmallDisc() { return Disc(16, 5.5); }
Picture Grain() { return Noise(12, 10, 21); }

constexpr Pixel8 kTeal{0x5A, 10, 200, 180};

const RenderCase kRenderCases[] = {
    // Exactly one of Direction "Down" and Style "Pillow Emboss" turns the
    // light by 180 degrees, without bringing it back into 0..360.
    {.name = "UpEmbossKeepsTheAngle",
     .layer = SmallDisc,
     .values = {.angle = Whole(350), .direction = 1, .style = 1},
     .expected = {.radius = 5, .angle = 350.0, .depth = 5},
     .notAngle = 530.0},
    {.name = "DownPillowKeepsTheAngle",
     .layer = SmallDisc,
     .values = {.angle = Whole(350), .direction = 2, .style = 2},
     .expected = {.radius = 5, .angle = 350.0, .depth = 5},
     .notAngle = 530.0},
    {.name = "UpPillowTurnsTheLight",
     .layer = SmallDisc,
     .values = {.angle = Whole(350), .direction = 1, .style = 2},
     .expected = {.radius = 5, .angle = 530.0, .depth = 5},
     .notAngle = 350.0},
    {.name = "DownEmbossTurnsTheLight",
     .layer = SmallDisc,
     .values = {.angle = Whole(350), .direction = 2, .style = 1},
     .expected = {.radius = 5, .angle = 530.0, .depth = 5},
     .notAngle = 350.0},

    // Blur and Depth scaled by the average downsample factor s; the blur
    // rounded half away from zero to Fixed, then up to a whole radius; the
    // depth truncated on its way to the shading.
    {.name = "FullResolution",
     .layer = SmallDisc,
     .values = {},
     .expected = {.radius = 5, .angle = 300.0, .depth = 5}},
    {.name = "HalfResolution",  // blur 2.5 -> radius 3, depth 2.5 -> 2
     .layer = SmallDisc,
     .values = {},
     .x = {1, 2},
     .y = {1, 2},
     .expected = {.radius = 3, .angle = 300.0, .depth = 2}},
    {.name = "HalfResolutionShallow",  // depth 0.5 -> 0
     .layer = SmallDisc,
     .values = {.depth = Whole(1)},
     .x = {1, 2},
     .y = {1, 2},
     .expected = {.radius = 3, .angle = 300.0, .depth = 0}},
    {.name = "HalfAcrossQuarterDown",  // s = 0.375: 7.5 -> radius 8, depth 7
     .layer = SmallDisc,
     .values = {.depth = Whole(20), .blur = Whole(20)},
     .x = {1, 2},
     .y = {1, 4},
     .expected = {.radius = 8, .angle = 300.0, .depth = 7}},
    {.name = "HalfAcrossQuarterDownBlurFive",  // 1.875 -> 2, depth 1
     .layer = SmallDisc,
     .values = {},
     .x = {1, 2},
     .y = {1, 4},
     .expected = {.radius = 2, .angle = 300.0, .depth = 1}},
    // 6 + 3/65536 at half resolution is 3 + 1.5/65536, which rounds to
    // 3 + 2/65536 and so to radius 4; truncating would give 3.
    {.name = "BlurRoundsHalfAwayFromZero",
     .layer = SmallDisc,
     .values = {.blur = Whole(6) + 3},
     .x = {1, 2},
     .y = {1, 2},
     .expected = {.radius = 4, .angle = 300.0, .depth = 2}},
    {.name = "NoBlur",
     .layer = SmallDisc,
     .values = {.blur = 0},
     .expected = {.radius = 2, .angle = 300.0, .depth = 5}},
    {.name = "LargestBlur",
     .layer = Dot,
     .values = {.blur = Whole(50)},
     .expected = {.radius = 50, .angle = 300.0, .depth = 5}},

    // Show Bevel picks the plane; the colour's own alpha never shows.
    {.name = "ShowHighlight",
     .layer = SmallDisc,
     .values = {.color = kTeal, .showBevel = 1},
     .expected = {.radius = 5,
                  .angle = 300.0,
                  .depth = 5,
                  .showHighlight = true,
                  .color = kTeal}},
    {.name = "ShowShadowInColour",
     .layer = SmallDisc,
     .values = {.color = kTeal, .showBevel = 2},
     .expected = {.radius = 5, .angle = 300.0, .depth = 5, .color = kTeal}},

    // Placement and trimming, with the sizes and origins a host might send.
    {.name = "SquareTrimmedOnEverySide",
     .layer = [] { return Square(20); },
     .values = {},
     .width = 16,
     .height = 16,
     .originX = -3,
     .originY = -2,
     .expected = {.radius = 5, .angle = 300.0, .depth = 5}},
    {.name = "ContentPastTheRightEdge",  // right edge lands at w + 5
     .layer = Grain,
     .values = {.showBevel = 1},
     .width = 20,
     .height = 20,
     .originX = 13,
     .originY = 2,
     .expected =
         {.radius = 5, .angle = 300.0, .depth = 5, .showHighlight = true}},
    {.name = "ContentPastTheBottomEdge",
     .layer = Grain,
     .values = {},
     .width = 20,
     .height = 14,
     .originX = 3,
     .originY = 8,
     .expected = {.radius = 5, .angle = 300.0, .depth = 5}},
    {.name = "ContentPartOfTheLayer",
     .layer = [] { return Noise(16, 16, 22); },
     .values = {},
     .width = 30,
     .height = 28,
     .originX = 4,
     .originY = 5,
     .content = Rect16{3, 2, 12, 14},
     .expected = {.radius = 5, .angle = 300.0, .depth = 5}},

    // The smallest outputs.
    {.name = "TwoByTwo",
     .layer = Dot,
     .values = {.color = kTeal, .showBevel = 1},
     .width = 2,
     .height = 2,
     .originX = 0,
     .originY = 0,
     .expected = {.radius = 5,
                  .angle = 300.0,
                  .depth = 5,
                  .showHighlight = true,
                  .color = kTeal}},
    {.name = "OnePixelWide",
     .layer = Grain,
     .values = {.color = kTeal},
     .width = 1,
     .height = 9,
     .originX = 0,
     .originY = 0,
     .expected = {.radius = 5, .angle = 300.0, .depth = 5, .color = kTeal}},
    {.name = "OnePixelHigh",
     .layer = Grain,
     .values = {.color = kTeal},
     .width = 9,
     .height = 1,
     .originX = 0,
     .originY = 0,
     .expected = {.radius = 5, .angle = 300.0, .depth = 5, .color = kTeal}},
    {.name = "FourByFour",  // a 2 x 2 blur block, 3 x 3 shaded pixels
     .layer = Dot,
     .values = {.showBevel = 1},
     .width = 4,
     .height = 4,
     .originX = 0,
     .originY = 0,
     .expected =
         {.radius = 5, .angle = 300.0, .depth = 5, .showHighlight = true}},
};

class RenderCommand : public RenderFixture,
                      public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderCommand, MatchesTheReference) {
  const RenderCase& c = GetParam();
  devhost::RenderRequest request = RequestFor(c.layer(), c.values);
  request.downsampleX = c.x;
  request.downsampleY = c.y;
  request.outputWidth = c.width;
  request.outputHeight = c.height;
  request.inputOriginX = c.originX;
  request.inputOriginY = c.originY;
  request.content = c.content;
  ExpectReferenceOutput(request, c.expected, c.notAngle);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderCommand,
                         ::testing::ValuesIn(kRenderCases),
                         [](const auto& test) {
                           return std::string(test.param.name);
                         });

// Ripples whose period is the blur radius vanish in the blur and leave, where
// they end, small steps after long flat runs, in the rows or in the columns:
// the shading's handling of flat and uniform stretches meets them at every
// offset.
TEST_F(RenderFixture, RipplesOfTheBlurRadiusMatchTheReference) {
  for (const int32_t period : {2, 3, 4, 5, 7, 20, 50}) {
    for (const uint8_t amplitude : {1, 255}) {
      for (const uint8_t after : {0, 255}) {
        for (const bool down : {false, true}) {
          const Picture layer = Ripples(down ? 40 : 120, down ? 120 : 40,
                                        period, amplitude, after, down);
          ParamValues values;
          values.blur = Whole(period);
          for (const int32_t show : {1, 2}) {
            values.showBevel = show;
            SCOPED_TRACE(testing::Message()
                         << "period " << period << ", amplitude "
                         << int{amplitude} << ", after " << int{after}
                         << ", down " << down << ", show " << show);
            ExpectReferenceOutput(RequestFor(layer, values),
                                  {.radius = period,
                                   .angle = 300.0,
                                   .depth = 5,
                                   .showHighlight = show == 1});
          }
        }
      }
    }
  }
}

// The smallest outputs, spelled out: a 2 x 2 output shades one pixel, which
// takes the colour; an empty blur area leaves it flat, so its alpha is 0. An
// output one pixel wide or high is shaded nowhere and gets no colour.
TEST_F(RenderFixture, SmallestOutputs) {
  devhost::RenderRequest request = RequestFor(Dot(), {.color = kTeal});
  request.outputWidth = 2;
  request.outputHeight = 2;
  request.inputOriginX = 0;
  request.inputOriginY = 0;
  devhost::RenderResult result = devhost::RunRender(PluginMain, request);
  ASSERT_EQ(result.error, kHostOk);
  const Pixel8 corner = result.output.at(0, 0);
  EXPECT_EQ(corner.red, kTeal.red);
  EXPECT_EQ(corner.green, kTeal.green);
  EXPECT_EQ(corner.blue, kTeal.blue);
  for (const Pixel8& pixel : result.output.pixels) {
    EXPECT_EQ(pixel.alpha, 0);
  }
  // The layer's pixel, copied to (1, 1), keeps its colour bytes.
  const Pixel8 copied = request.input.at(0, 0);
  EXPECT_EQ(result.output.at(1, 1).red, copied.red);
  EXPECT_EQ(result.output.at(1, 1).blue, copied.blue);
  EXPECT_EQ(result.output.at(0, 1).red, 0);
  EXPECT_EQ(result.output.at(1, 0).green, 0);

  for (const auto& [w, h] : {std::pair{1, 7}, std::pair{7, 1}}) {
    request = RequestFor(Noise(5, 5, 23), {.color = kTeal});
    request.outputWidth = w;
    request.outputHeight = h;
    request.inputOriginX = 0;
    request.inputOriginY = 0;
    result = devhost::RunRender(PluginMain, request);
    ASSERT_EQ(result.error, kHostOk);
    for (const Pixel8& pixel : result.output.pixels) {
      EXPECT_EQ(pixel.alpha, 0);
      EXPECT_EQ(pixel.red, 0);
      EXPECT_EQ(pixel.green, 0);
      EXPECT_EQ(pixel.blue, 0);
    }
  }
}

// The two planes are never both non-zero, and a relief shows on both.
TEST_F(RenderFixture, HighlightAndShadowShowOppositeSides) {
  devhost::RenderRequest request = RequestFor(Disc(20, 7.0), {.showBevel = 1});
  const devhost::RenderResult highlight =
      devhost::RunRender(PluginMain, request);
  request.values.showBevel = 2;
  const devhost::RenderResult shadow = devhost::RunRender(PluginMain, request);
  ASSERT_EQ(highlight.error, kHostOk);
  ASSERT_EQ(shadow.error, kHostOk);
  ASSERT_EQ(highlight.output.pixels.size(), shadow.output.pixels.size());
  int lit = 0;
  int dark = 0;
  for (size_t i = 0; i < shadow.output.pixels.size(); ++i) {
    const uint8_t h = highlight.output.pixels[i].alpha;
    const uint8_t s = shadow.output.pixels[i].alpha;
    EXPECT_TRUE(h == 0 || s == 0) << "pixel " << i;
    lit += h != 0;
    dark += s != 0;
  }
  EXPECT_GT(lit, 0);
  EXPECT_GT(dark, 0);
}

}  // namespace
}  // namespace render_test
