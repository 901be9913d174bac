/*
 * Copies pictures into a row or a grid with transparent gaps between them and none round the edge.
 * For a grid, LayOutSheet finds the common tile size, SheetFits tests the result, and ComposeSheet
 * renders each tile at that size and places it by TileX and TileY. The test belongs before
 * ComposeSheet, which allocates the whole sheet and does not check its size. SideBySide needs no
 * layout, since its four tiles have the composite's size.
 */
#include "devhost/tool/image/tiles.h"

#include <algorithm>

#include "devhost/tool/image/overlap.h"

namespace devhost {

void PlaceTile(const Image& tile, int32_t x, int32_t y, Image* sheet) {
  const Overlap overlap = OverlapOf(tile, x, y, *sheet);
  for (int32_t row = overlap.fromY; row < overlap.toY; ++row) {
    // Copies a whole row at a time, alpha included, so the sheet's old pixels are replaced. A tile
    // at x = -3 is read from its column 3, which lands on sheet column 0.
    std::copy(&tile.at(overlap.fromX, row),
              &tile.at(overlap.fromX, row) + (overlap.toX - overlap.fromX),
              &sheet->at(overlap.fromX + x, row + y));
  }
}

Image SideBySide(const Image& layer, const CompositeParts& parts,
                 const CompositeSettings& settings) {
  const int32_t width = parts.composite.width;
  const int32_t height = parts.composite.height;
  // Three gaps separate four tiles: a width of 100 gives 4 * 100 + 3 * 8 = 424.
  Image row = Image::Blank(4 * width + 3 * kTileGap, height);
  Image layerTile = BackgroundImage(width, height, settings.background);
  BlendOver(layer, parts.layerX, parts.layerY, BlendMode::kNormal, 100,
            &layerTile);
  const Background grey{Background::kColor, kMidGrey};
  Image highlightTile = BackgroundImage(width, height, grey);
  BlendOver(parts.highlight, 0, 0, BlendMode::kNormal, 100, &highlightTile);
  Image shadowTile = BackgroundImage(width, height, grey);
  BlendOver(parts.shadow, 0, 0, BlendMode::kNormal, 100, &shadowTile);
  const Image* tiles[4] = {&layerTile, &highlightTile, &shadowTile,
                           &parts.composite};
  for (int32_t i = 0; i < 4; ++i) {
    PlaceTile(*tiles[i], i * (width + kTileGap), 0, &row);
  }
  return row;
}

SheetLayout LayOutSheet(const std::vector<TilePlace>& tiles) {
  SheetLayout layout;
  // Every tile holds the layer at one place: as far in as the furthest
  // origin, with room for the widest relief past it.
  int32_t beyondX = 0;
  int32_t beyondY = 0;
  // The origin and the reach past it are maximised separately and may come from different tiles,
  // so the common tile can be larger than any single one.
  for (const TilePlace& tile : tiles) {
    layout.originX = std::max(layout.originX, tile.layerX);
    layout.originY = std::max(layout.originY, tile.layerY);
    beyondX = std::max(beyondX, tile.width - tile.layerX);
    beyondY = std::max(beyondY, tile.height - tile.layerY);
  }
  layout.tileWidth = layout.originX + beyondX;
  layout.tileHeight = layout.originY + beyondY;
  layout.columns = std::min<size_t>(tiles.size(), kSheetColumns);
  // No tiles means no columns, and the test keeps that from dividing by zero. Otherwise the
  // division rounds up: 5 tiles in 4 columns make 2 rows.
  layout.rows = layout.columns == 0
                    ? 0
                    : (tiles.size() + layout.columns - 1) / layout.columns;
  // The gap after the last column is taken off again: 3 columns of 100 are 3 * 108 - 8 = 316 wide.
  layout.width =
      int64_t(layout.columns) * (layout.tileWidth + kTileGap) - kTileGap;
  layout.height =
      int64_t(layout.rows) * (layout.tileHeight + kTileGap) - kTileGap;
  return layout;
}

bool SheetFits(const SheetLayout& layout) {
  // Both tests matter: 10000 x 8000 passes on its sides, but its 80,000,000 pixels exceed 2^26,
  // which is 67,108,864.
  return layout.width <= kLargestLayerSide &&
         layout.height <= kLargestLayerSide &&
         uint64_t(layout.width) * uint64_t(layout.height) <=
             kLargestLayerPixels;
}

int32_t TileX(const SheetLayout& layout, size_t index) {
  // Index 5 in 4 columns is column 1, so it starts one tile and one gap in. Columns must not be 0
  // here or in TileY.
  return int32_t(index % layout.columns) * (layout.tileWidth + kTileGap);
}

int32_t TileY(const SheetLayout& layout, size_t index) {
  return int32_t(index / layout.columns) * (layout.tileHeight + kTileGap);
}

Image ComposeSheet(const Image& layer, const std::vector<CompositeParts>& tiles,
                   const SheetLayout& layout,
                   const CompositeSettings& settings) {
  // The 64-bit sides are narrowed here, which loses nothing for a layout that SheetFits accepted.
  Image sheet = Image::Blank(static_cast<int32_t>(layout.width),
                             static_cast<int32_t>(layout.height));
  for (size_t i = 0; i < tiles.size(); ++i) {
    // Composed again at the tile's size, so that the background fills
    // every tile alike.
    const CompositeParts& t = tiles[i];
    // The renders are shifted by the difference of the origins to keep them aligned with the
    // layer: with the layout's origin at 30 and the tile's own at 10, they start at 20.
    PlaceTile(ComposeBevelAt(layer, layout.originX, layout.originY, t.highlight,
                             t.shadow, layout.originX - t.layerX,
                             layout.originY - t.layerY, layout.tileWidth,
                             layout.tileHeight, settings),
              TileX(layout, i), TileY(layout, i), &sheet);
  }
  return sheet;
}

}  // namespace devhost
