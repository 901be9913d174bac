// The sheet's grid: one tile size for all, the layer at one place in each,
// and the same limits as any picture devhost makes.
#include <gtest/gtest.h>

#include <vector>

#include "devhost/tool/image/limits.h"
#include "devhost/tool/image/sheet_plan.h"
#include "devhost/tool/image/tiles.h"

namespace {

using devhost::SheetLayout;
using devhost::TileFrame;

constexpr devhost::PictureLimits kLayerLimits{devhost::kLargestLayerSide,
                                              devhost::kLargestLayerPixels};
constexpr int32_t kGap = devhost::kTileGap;

TEST(SheetLayout, EveryTileHoldsTheFurthestOriginAndTheWidestRelief) {
  // The second tile's layer lies further in across, the first's further
  // down; the second's relief reaches furthest right, the first's furthest
  // down past its origin.
  const std::vector<TileFrame> tiles = {
      {20, 14, 3, 2}, {30, 12, 8, 1}, {10, 10, 5, 5},
      {10, 10, 5, 5}, {10, 10, 5, 5},
  };
  SheetLayout layout;
  std::string why;
  ASSERT_TRUE(devhost::PlanSheet(tiles, devhost::kSheetColumns, kGap, false,
                                 kLayerLimits, &layout, &why))
      << why;
  EXPECT_EQ(layout.originX, 8);
  EXPECT_EQ(layout.originY, 5);
  EXPECT_EQ(layout.tileWidth, 8 + 22);   // 30 - 8 past the origin
  EXPECT_EQ(layout.tileHeight, 5 + 12);  // 14 - 2 past the origin
  EXPECT_EQ(layout.columns, devhost::kSheetColumns);
  EXPECT_EQ(layout.rows, 2u);
  // The gaps lie between the tiles and round them.
  EXPECT_EQ(layout.width, 4 * (30 + kGap) + kGap);
  EXPECT_EQ(layout.height, 2 * (17 + kGap) + kGap);
  EXPECT_EQ(devhost::TileAt(layout, 5).x, kGap + 30 + kGap);
  EXPECT_EQ(devhost::TileAt(layout, 5).y, kGap + 17 + kGap);
  EXPECT_EQ(devhost::TileAt(layout, 4).x, kGap);
}

TEST(SheetLayout, FitsExactlyWithinTheLayerLimits) {
  // One tile on a frame of kGap round it: the sheet is the tile's size
  // plus 2 kGap each way.
  const auto fits = [](int32_t width, int32_t height) {
    SheetLayout layout;
    std::string why;
    return devhost::PlanSheet(
        {TileFrame{width - 2 * kGap, height - 2 * kGap, 0, 0}}, 1, kGap, false,
        kLayerLimits, &layout, &why);
  };
  EXPECT_TRUE(fits(devhost::kLargestLayerSide, 2000));
  EXPECT_FALSE(fits(devhost::kLargestLayerSide + 1, 2000));
  EXPECT_FALSE(fits(2000, devhost::kLargestLayerSide + 1));
  // 8192 x 8192 is 2^26 pixels, the most; one row more is past it.
  EXPECT_TRUE(fits(8192, 8192));
  EXPECT_FALSE(fits(8192, 8193));
}

}  // namespace
