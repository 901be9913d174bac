// A sheet's layout, worked out from frame setup's sizes before anything is
// rendered: the tiles' common size and layer place, a partly filled last
// row, the gaps round and between the tiles, the caption bands, the limits;
// and the frame's colours against the background.
#include "devhost/tool/image/sheet_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using devhost::PictureLimits;
using devhost::SheetLayout;
using devhost::TileFrame;

constexpr PictureLimits kLimits{30000, uint64_t{1} << 26};

SheetLayout Planned(const std::vector<TileFrame>& frames, size_t columns,
                    bool captions) {
  SheetLayout layout;
  std::string why;
  EXPECT_TRUE(
      devhost::PlanSheet(frames, columns, 8, captions, kLimits, &layout, &why))
      << why;
  return layout;
}

TEST(PlanSheet, TilesShareTheFurthestOriginAndTheWidestRelief) {
  // Blur 2 and Blur 6 on a 40 x 30 layer: outputs 46 x 36 at 3,3 and
  // 54 x 44 at 7,7; and one whose relief reaches further right than down.
  const std::vector<TileFrame> frames = {
      {46, 36, 3, 3}, {54, 44, 7, 7}, {60, 40, 2, 5}};
  const SheetLayout layout = Planned(frames, 3, false);
  EXPECT_EQ(layout.originX, 7);
  EXPECT_EQ(layout.originY, 7);
  EXPECT_EQ(layout.tileWidth, 7 + 58);   // 60 - 2 past the layer's corner
  EXPECT_EQ(layout.tileHeight, 7 + 37);  // 44 - 7
  EXPECT_EQ(layout.captionHeight, 0);
  EXPECT_EQ(layout.rows, 1u);
  EXPECT_EQ(layout.columns, 3u);
  EXPECT_EQ(layout.width, 8 + 3 * (65 + 8));
  EXPECT_EQ(layout.height, 8 + 44 + 8);
}

TEST(PlanSheet, APartlyFilledLastRowIsKept) {
  const TileFrame frame{50, 40, 6, 6};
  const struct {
    size_t count, columns, rows, shownColumns;
  } cases[] = {{5, 4, 2, 4}, {4, 4, 1, 4}, {9, 4, 3, 4}, {1, 4, 1, 1},
               {3, 4, 1, 3}, {7, 3, 3, 3}, {6, 3, 2, 3}, {2, 1, 2, 1}};
  for (const auto& c : cases) {
    const std::vector<TileFrame> frames(c.count, frame);
    const SheetLayout layout = Planned(frames, c.columns, true);
    EXPECT_EQ(layout.rows, c.rows) << c.count << " in rows of " << c.columns;
    EXPECT_EQ(layout.columns, c.shownColumns) << c.count;
    const int32_t band = layout.captionHeight;
    EXPECT_EQ(layout.height, 8 + int32_t(c.rows) * (40 + band + 8));
    // Every tile, the last one too, lies whole inside the sheet, with its
    // band, and no two share a place.
    std::set<std::pair<int32_t, int32_t>> places;
    for (size_t i = 0; i < c.count; ++i) {
      const devhost::TilePlace at = devhost::TileAt(layout, i);
      EXPECT_TRUE(places.insert({at.x, at.y}).second) << i;
      EXPECT_GE(at.x, 8);
      EXPECT_GE(at.y, 8);
      EXPECT_LE(at.x + layout.tileWidth + 8, layout.width) << i;
      EXPECT_LE(at.y + layout.tileHeight + band + 8, layout.height) << i;
    }
    const devhost::TilePlace last = devhost::TileAt(layout, c.count - 1);
    EXPECT_EQ(last.y, 8 + int32_t(c.rows - 1) * (40 + band + 8));
  }
}

TEST(PlanSheet, TilesLeftToRightThenDown) {
  const std::vector<TileFrame> frames(6, TileFrame{30, 20, 4, 4});
  const SheetLayout layout = Planned(frames, 4, true);
  const int32_t band = layout.captionHeight;
  EXPECT_EQ(band, 16);  // the smallest band, for a short tile
  const std::pair<int32_t, int32_t> expected[] = {
      {8, 8},          {8 + 38, 8},      {8 + 2 * 38, 8},
      {8 + 3 * 38, 8}, {8, 8 + 28 + 16}, {8 + 38, 8 + 28 + 16}};
  for (size_t i = 0; i < 6; ++i) {
    const devhost::TilePlace at = devhost::TileAt(layout, i);
    EXPECT_EQ(at.x, expected[i].first) << i;
    EXPECT_EQ(at.y, expected[i].second) << i;
  }
}

TEST(PlanSheet, BandGrowsWithTheTileWithinItsBounds) {
  EXPECT_EQ(devhost::CaptionBandHeight(10), 16);
  EXPECT_EQ(devhost::CaptionBandHeight(12 * 30), 30);
  EXPECT_EQ(devhost::CaptionBandHeight(12 * 30 + 11), 30);
  EXPECT_EQ(devhost::CaptionBandHeight(20000), 64);
}

TEST(PlanSheet, RefusedPastEachLimitFromTheSizesAlone) {
  // 64 tiles of a 2000 x 2000 layer at Blur 5: far past the pixel limit,
  // known before any of them is rendered.
  const std::vector<TileFrame> big(64, TileFrame{2012, 2012, 6, 6});
  SheetLayout layout;
  std::string why;
  EXPECT_FALSE(devhost::PlanSheet(big, 4, 8, true, kLimits, &layout, &why));
  EXPECT_EQ(why.rfind("8088 x ", 0), 0u) << why;
  EXPECT_NE(why.find("more than devhost writes"), std::string::npos) << why;
  EXPECT_EQ(layout.width, 0);  // left as it was

  // Just inside and just past each limit: the side, and the pixels.
  const PictureLimits limits{100, 100 * 60};
  const std::vector<TileFrame> one{TileFrame{84, 44, 2, 2}};
  EXPECT_TRUE(devhost::PlanSheet(one, 1, 8, false, limits, &layout, &why));
  EXPECT_EQ(layout.width, 100);
  EXPECT_EQ(layout.height, 60);
  const std::vector<TileFrame> wider{TileFrame{85, 44, 2, 2}};
  EXPECT_FALSE(devhost::PlanSheet(wider, 1, 8, false, limits, &layout, &why));
  const std::vector<TileFrame> taller{TileFrame{84, 45, 2, 2}};
  EXPECT_FALSE(devhost::PlanSheet(taller, 1, 8, false, limits, &layout, &why));
  const std::vector<TileFrame> high{TileFrame{40, 84, 2, 2}};
  EXPECT_TRUE(devhost::PlanSheet(high, 1, 8, false, PictureLimits{100, 5600},
                                 &layout, &why));
  EXPECT_FALSE(devhost::PlanSheet(high, 1, 8, false, PictureLimits{100, 5599},
                                  &layout, &why));

  EXPECT_FALSE(devhost::PlanSheet({}, 4, 8, false, kLimits, &layout, &why));
}

TEST(FrameColors, DifferFromTheBackground) {
  using devhost::Background;
  const auto differs = [](Pixel8 a, Pixel8 b) {
    return a.red != b.red || a.green != b.green || a.blue != b.blue;
  };
  const Pixel8 backgrounds[] = {{255, 255, 255, 255}, {255, 0, 0, 0},
                                {255, 64, 64, 64},    {255, 192, 192, 192},
                                {255, 0, 0, 128},     {255, 255, 255, 0}};
  for (const Pixel8 color : backgrounds) {
    const devhost::FrameColors frame =
        devhost::FrameColorsFor(Background{Background::kColor, color});
    EXPECT_TRUE(differs(frame.gap, color)) << int(color.red);
    EXPECT_TRUE(differs(frame.ink, frame.band)) << int(color.red);
    EXPECT_TRUE(differs(frame.markedBand, frame.band)) << int(color.red);
    EXPECT_EQ(frame.gap.alpha, 255);
  }
  // The checker's two greys and a transparent background get a dark frame.
  for (const Background background : {Background{Background::kChecker, {}},
                                      Background{Background::kNone, {}}}) {
    const devhost::FrameColors frame = devhost::FrameColorsFor(background);
    EXPECT_LT(frame.gap.red, devhost::kCheckerDark.red);
    EXPECT_EQ(frame.gap.alpha, 255);
  }
}

}  // namespace
