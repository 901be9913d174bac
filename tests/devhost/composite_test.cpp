// The composite's blending against a small calculation of its own: the
// source-over with a blend mode in doubles on fractions of 1, rounded to the
// nearest byte at the end; a few pixels worked by hand; the opacity, the
// backgrounds, the order of the layers, the side-by-side row and the layer
// reduction of --scale.
#include "devhost/tool/image/composite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "devhost/tool/image/blend.h"
#include "devhost/tool/image/scale_layer.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/options/composite_options.h"

namespace {

using devhost::BlendMode;
using devhost::Image;

// The same blend, worked in doubles. Only the blend term is rounded to a
// byte first, as the definition of the 8-bit modes says.
Pixel8 ReferenceBlend(Pixel8 top, Pixel8 base, BlendMode mode) {
  const double as = top.alpha / 255.0;
  const double ab = base.alpha / 255.0;
  const double ao = as + ab * (1 - as);
  if (ao == 0) {
    return {0, 0, 0, 0};
  }
  const auto channel = [&](int cs, int cb) {
    double blend = cs;
    if (mode == BlendMode::kMultiply) {
      blend = std::floor(cs * cb / 255.0 + 0.5);
    } else if (mode == BlendMode::kScreen) {
      blend = cs + cb - std::floor(cs * cb / 255.0 + 0.5);
    }
    const double co =
        (as * (1 - ab) * cs + as * ab * blend + (1 - as) * ab * cb) / ao;
    return uint8_t(std::floor(co + 0.5));
  };
  return {uint8_t(std::floor(ao * 255 + 0.5)), channel(top.red, base.red),
          channel(top.green, base.green), channel(top.blue, base.blue)};
}

::testing::AssertionResult Same(Pixel8 got, Pixel8 expected) {
  if (got.alpha == expected.alpha && got.red == expected.red &&
      got.green == expected.green && got.blue == expected.blue) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got " << int(got.alpha) << "," << int(got.red) << ","
         << int(got.green) << "," << int(got.blue) << " expected "
         << int(expected.alpha) << "," << int(expected.red) << ","
         << int(expected.green) << "," << int(expected.blue);
}

TEST(Blend, HandWorkedPixels) {
  struct Case {
    const char* what;
    Pixel8 top;
    Pixel8 base;
    BlendMode mode;
    Pixel8 expected;
  };
  const Case cases[] = {
      // Opaque over anything is the top in normal mode.
      {"opaque normal",
       {255, 10, 20, 30},
       {255, 200, 100, 0},
       BlendMode::kNormal,
       {255, 10, 20, 30}},
      // Half white over opaque black: 128 * 255 / 255 = 128.
      {"half white",
       {128, 255, 255, 255},
       {255, 0, 0, 0},
       BlendMode::kNormal,
       {255, 128, 128, 128}},
      // Multiply by white leaves the base; by black at full strength gives
      // black.
      {"multiply white",
       {255, 255, 255, 255},
       {255, 90, 60, 30},
       BlendMode::kMultiply,
       {255, 90, 60, 30}},
      {"multiply black",
       {255, 0, 0, 0},
       {255, 90, 60, 30},
       BlendMode::kMultiply,
       {255, 0, 0, 0}},
      // Multiply 128 by 128: 16384 / 255 = 64.25, so 64.
      {"multiply grey",
       {255, 128, 128, 128},
       {255, 128, 128, 128},
       BlendMode::kMultiply,
       {255, 64, 64, 64}},
      // Screen 128 with 128: 256 - 64 = 192.
      {"screen grey",
       {255, 128, 128, 128},
       {255, 128, 128, 128},
       BlendMode::kScreen,
       {255, 192, 192, 192}},
      // Over transparency any mode is the top itself.
      {"screen on nothing",
       {100, 255, 255, 255},
       {0, 0, 0, 0},
       BlendMode::kScreen,
       {100, 255, 255, 255}},
      {"multiply on nothing",
       {191, 0, 0, 0},
       {0, 9, 9, 9},
       BlendMode::kMultiply,
       {191, 0, 0, 0}},
      // Nothing over something leaves it.
      {"clear top",
       {0, 255, 0, 0},
       {77, 1, 2, 3},
       BlendMode::kNormal,
       {77, 1, 2, 3}},
      {"both clear",
       {0, 255, 0, 0},
       {0, 1, 2, 3},
       BlendMode::kNormal,
       {0, 0, 0, 0}},
      // Half red over half blue, in 255ths: alpha 128 * 255 + 128 * 127 =
      // 48896, so 191.75, 192; red 128 * 255 * 255 / 48896 = 170.2; blue
      // 127 * 128 * 255 / 48896 = 84.8, so 85.
      {"half over half",
       {128, 255, 0, 0},
       {128, 0, 0, 255},
       BlendMode::kNormal,
       {192, 170, 0, 85}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Same(devhost::BlendPixel(c.top, c.base, c.mode), c.expected))
        << c.what;
    EXPECT_TRUE(Same(ReferenceBlend(c.top, c.base, c.mode), c.expected))
        << c.what << " (reference)";
  }
}

// Whole numbers and doubles round the same way on every pixel but those
// whose exact value lies within a hair of a half: never more than one off,
// and rarely that.
TEST(Blend, MatchesTheReferenceOnRandomPixels) {
  std::mt19937 draw(31);
  for (BlendMode mode :
       {BlendMode::kNormal, BlendMode::kScreen, BlendMode::kMultiply}) {
    int offByOne = 0;
    constexpr int kPixels = 200000;
    for (int i = 0; i < kPixels; ++i) {
      const uint32_t a = draw();
      const uint32_t b = draw();
      const Pixel8 top{uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16),
                       uint8_t(a >> 24)};
      const Pixel8 base{uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16),
                        uint8_t(b >> 24)};
      const Pixel8 got = devhost::BlendPixel(top, base, mode);
      const Pixel8 expected = ReferenceBlend(top, base, mode);
      const uint8_t g[4] = {got.alpha, got.red, got.green, got.blue};
      const uint8_t e[4] = {expected.alpha, expected.red, expected.green,
                            expected.blue};
      bool off = false;
      for (int k = 0; k < 4; ++k) {
        ASSERT_LE(std::abs(int(g[k]) - int(e[k])), 1)
            << devhost::BlendModeWord(mode) << " pixel " << i;
        off = off || g[k] != e[k];
      }
      offByOne += off ? 1 : 0;
    }
    EXPECT_LT(offByOne, kPixels / 1000) << devhost::BlendModeWord(mode);
  }
}

TEST(Blend, OpacityScalesTheTopsAlpha) {
  Image top = Image::Blank(3, 1);
  top.at(0, 0) = {255, 255, 255, 255};
  top.at(1, 0) = {200, 255, 255, 255};
  top.at(2, 0) = {255, 255, 255, 255};
  for (int32_t opacity : {0, 1, 50, 75, 100}) {
    Image base = Image::Blank(3, 1);
    for (Pixel8& p : base.pixels) {
      p = {255, 0, 0, 0};
    }
    devhost::BlendOver(top, 0, 0, BlendMode::kNormal, opacity, &base);
    // 255 * opacity / 100 and 200 * opacity / 100, to the nearest.
    const uint8_t full = uint8_t((255 * opacity + 50) / 100);
    const uint8_t part = uint8_t((200 * opacity + 50) / 100);
    EXPECT_EQ(base.at(0, 0).red, full) << opacity;
    EXPECT_EQ(base.at(1, 0).red, part) << opacity;
    EXPECT_EQ(base.at(0, 0).alpha, 255) << opacity;
  }
}

TEST(Blend, OverlapIsClippedToTheBase) {
  Image top = Image::Blank(4, 4);
  for (Pixel8& p : top.pixels) {
    p = {255, 9, 9, 9};
  }
  Image base = Image::Blank(3, 3);
  devhost::BlendOver(top, 2, -2, BlendMode::kNormal, 100, &base);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      const bool covered = x >= 2 && y <= 1;
      EXPECT_EQ(base.at(x, y).alpha, covered ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(Background, CheckerColourOrNone) {
  const Image checker =
      devhost::BackgroundImage(20, 10, {devhost::Background::kChecker, {}});
  EXPECT_EQ(checker.at(0, 0).red, devhost::kCheckerDark.red);
  EXPECT_EQ(checker.at(7, 7).red, devhost::kCheckerDark.red);
  EXPECT_EQ(checker.at(8, 0).red, devhost::kCheckerLight.red);
  EXPECT_EQ(checker.at(0, 8).red, devhost::kCheckerLight.red);
  EXPECT_EQ(checker.at(8, 8).red, devhost::kCheckerDark.red);
  EXPECT_EQ(checker.at(19, 9).alpha, 255);
  const Image colour = devhost::BackgroundImage(
      2, 2, {devhost::Background::kColor, {255, 1, 2, 3}});
  EXPECT_EQ(colour.at(1, 1).blue, 3);
  const Image none =
      devhost::BackgroundImage(2, 2, {devhost::Background::kNone, {}});
  EXPECT_EQ(none.at(1, 1).alpha, 0);
}

TEST(Background, Words) {
  struct Case {
    const char* text;
    bool accepted;
    devhost::Background::Kind kind;
  };
  const Case cases[] = {
      {"checker", true, devhost::Background::kChecker},
      {"Checker", true, devhost::Background::kChecker},
      {"none", true, devhost::Background::kNone},
      {"white", true, devhost::Background::kColor},
      {"#123", true, devhost::Background::kColor},
      {"808080", true, devhost::Background::kColor},
      {"checkers", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    devhost::Background background;
    EXPECT_EQ(devhost::ParseBackground(c.text, &background), c.accepted)
        << c.text;
    if (c.accepted) {
      EXPECT_EQ(background.kind, c.kind) << c.text;
      if (c.kind == devhost::Background::kColor) {
        EXPECT_EQ(background.color.alpha, 255) << c.text;
      }
    }
  }
  BlendMode mode;
  EXPECT_TRUE(devhost::ParseBlendMode("Multiply", &mode));
  EXPECT_EQ(mode, BlendMode::kMultiply);
  EXPECT_TRUE(devhost::ParseBlendMode("SCREEN", &mode));
  EXPECT_EQ(mode, BlendMode::kScreen);
  EXPECT_FALSE(devhost::ParseBlendMode("overlay", &mode));
}

// The background, then the layer, then the shadow, then the highlight: each
// pixel of the composite is that chain of blends.
TEST(ComposeBevel, StacksBackgroundLayerShadowHighlight) {
  std::mt19937 draw(5);
  const auto random = [&](int32_t w, int32_t h, Pixel8 colour) {
    Image image = Image::Blank(w, h);
    for (Pixel8& p : image.pixels) {
      p = colour;
      p.alpha = uint8_t(draw());
    }
    return image;
  };
  const Image layer = random(6, 5, {0, 200, 40, 90});
  const Image highlight = random(10, 9, {0, 250, 240, 200});
  const Image shadow = random(10, 9, {0, 10, 0, 30});
  devhost::CompositeSettings settings;
  settings.highlightOpacity = 60;
  settings.shadowOpacity = 90;
  settings.background = {devhost::Background::kNone, {}};
  const Image composite =
      devhost::ComposeBevel(layer, 2, 3, highlight, shadow, settings);
  ASSERT_EQ(composite.width, 10);
  ASSERT_EQ(composite.height, 9);
  for (int32_t y = 0; y < 9; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      Pixel8 expected{0, 0, 0, 0};
      if (x >= 2 && x < 8 && y >= 3 && y < 8) {
        expected = ReferenceBlend(layer.at(x - 2, y - 3), expected,
                                  BlendMode::kNormal);
      }
      Pixel8 s = shadow.at(x, y);
      s.alpha = uint8_t((s.alpha * 90 + 50) / 100);
      if (s.alpha != 0) {
        expected = devhost::BlendPixel(s, expected, BlendMode::kMultiply);
      }
      Pixel8 h = highlight.at(x, y);
      h.alpha = uint8_t((h.alpha * 60 + 50) / 100);
      if (h.alpha != 0) {
        expected = devhost::BlendPixel(h, expected, BlendMode::kScreen);
      }
      EXPECT_TRUE(Same(composite.at(x, y), expected)) << x << "," << y;
    }
  }
}

TEST(SideBySide, FourTilesInARow) {
  devhost::CompositeParts parts;
  parts.highlight = Image::Blank(7, 5);
  parts.shadow = Image::Blank(7, 5);
  parts.composite = Image::Blank(7, 5);
  parts.composite.at(6, 4) = {255, 1, 2, 3};
  parts.shadow.at(0, 0) = {255, 0, 0, 0};
  parts.layerX = 1;
  parts.layerY = 1;
  Image layer = Image::Blank(3, 2);
  layer.at(0, 0) = {255, 50, 60, 70};
  const Image row = devhost::SideBySide(layer, parts, {});
  ASSERT_EQ(row.width, 4 * 7 + 3 * devhost::kTileGap);
  ASSERT_EQ(row.height, 5);
  const int32_t step = 7 + devhost::kTileGap;
  EXPECT_EQ(row.at(1, 1).red, 50);                        // the layer, placed
  EXPECT_EQ(row.at(step, 0).red, devhost::kMidGrey.red);  // highlight: none
  EXPECT_EQ(row.at(2 * step, 0).red, 0);                  // the shadow
  EXPECT_EQ(row.at(3 * step + 6, 4).blue, 3);             // the composite
  EXPECT_EQ(row.at(7, 0).alpha, 0);                       // the gap
}

TEST(ScaleLayer, AveragesWhatEachPixelCovers) {
  Image layer = Image::Blank(4, 2);
  // Two opaque reds and two clear pixels make one half-covered red pixel;
  // the clear pixels' colour does not count.
  layer.at(0, 0) = {255, 200, 0, 0};
  layer.at(1, 0) = {255, 100, 0, 0};
  layer.at(0, 1) = {0, 0, 255, 0};
  layer.at(1, 1) = {0, 0, 255, 0};
  layer.at(2, 0) = {255, 0, 0, 255};
  layer.at(3, 0) = {255, 0, 0, 255};
  layer.at(2, 1) = {255, 0, 0, 255};
  layer.at(3, 1) = {255, 0, 0, 255};
  const Image half = devhost::ScaleLayer(layer, {1, 2});
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.at(0, 0).alpha, 128);  // 510 / 4 = 127.5, to 128
  EXPECT_EQ(half.at(0, 0).red, 150);
  EXPECT_EQ(half.at(0, 0).green, 0);
  EXPECT_EQ(half.at(1, 0).blue, 255);
  EXPECT_EQ(half.at(1, 0).alpha, 255);
  // Sides round up; 1/1 is the layer itself.
  EXPECT_EQ(devhost::ScaleLayer(Image::Blank(5, 3), {1, 2}).width, 3);
  EXPECT_EQ(devhost::ScaleLayer(Image::Blank(5, 3), {1, 2}).height, 2);
  EXPECT_EQ(devhost::ScaleLayer(Image::Blank(5, 3), {1, 100}).width, 1);
  const Image same = devhost::ScaleLayer(layer, {3, 3});
  ASSERT_EQ(same.width, 4);
  EXPECT_EQ(same.at(1, 0).red, 100);
  EXPECT_EQ(same.at(0, 1).alpha, 0);
}

}  // namespace
