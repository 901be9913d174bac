// The sheet's grid: one tile size for all, the layer at one place in each,
// and the same limits as any picture devhost makes.
#include <gtest/gtest.h>

#include <vector>

#include "devhost/tool/image/limits.h"
#include "devhost/tool/image/tiles.h"

namespace {

using devhost::SheetLayout;
using devhost::TilePlace;

TEST(SheetLayout, EveryTileHoldsTheFurthestOriginAndTheWidestRelief) {
  // The second tile's layer lies further in across, the first's further
  // down; the second's relief reaches furthest right, the first's furthest
  // down past its origin.
  const std::vector<TilePlace> tiles = {
      {20, 14, 3, 2}, {30, 12, 8, 1}, {10, 10, 5, 5},
      {10, 10, 5, 5}, {10, 10, 5, 5},
  };
  const SheetLayout layout = devhost::LayOutSheet(tiles);
  EXPECT_EQ(layout.originX, 8);
  EXPECT_EQ(layout.originY, 5);
  EXPECT_EQ(layout.tileWidth, 8 + 22);   // 30 - 8 past the origin
  EXPECT_EQ(layout.tileHeight, 5 + 12);  // 14 - 2 past the origin
  EXPECT_EQ(layout.columns, devhost::kSheetColumns);
  EXPECT_EQ(layout.rows, 2u);
  EXPECT_EQ(layout.width, 4 * (30 + devhost::kTileGap) - devhost::kTileGap);
  EXPECT_EQ(layout.height, 2 * (17 + devhost::kTileGap) - devhost::kTileGap);
  EXPECT_EQ(devhost::TileX(layout, 5), 30 + devhost::kTileGap);
  EXPECT_EQ(devhost::TileY(layout, 5), 17 + devhost::kTileGap);
  EXPECT_EQ(devhost::TileX(layout, 4), 0);
}

TEST(SheetLayout, FitsExactlyWithinTheLayerLimits) {
  SheetLayout layout;
  layout.width = devhost::kLargestLayerSide;
  layout.height = 2000;
  EXPECT_TRUE(devhost::SheetFits(layout));
  layout.width += 1;
  EXPECT_FALSE(devhost::SheetFits(layout));

  layout.width = 2000;
  layout.height = devhost::kLargestLayerSide + 1;
  EXPECT_FALSE(devhost::SheetFits(layout));

  // 8192 x 8192 is 2^26 pixels, the most; one row more is past it.
  layout.width = 8192;
  layout.height = 8192;
  EXPECT_TRUE(devhost::SheetFits(layout));
  layout.height = 8193;
  EXPECT_FALSE(devhost::SheetFits(layout));
}

}  // namespace
