// Pictures set side by side: the composite's one row and the sheet's grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/limits.h"

namespace devhost {

// Transparent pixels between tiles.
constexpr int32_t kTileGap = 8;
// The most tiles in a row of a sheet.
constexpr size_t kSheetColumns = 4;

// The two renders and what was made of them.
struct CompositeParts {
  Image highlight;  // the plug-in's highlight side, in its colour
  Image shadow;
  int32_t layerX = 0;  // where the layer lies in them (frame setup's origin)
  int32_t layerY = 0;
  Image composite;
};

// Copies `tile` into `sheet` with its pixel (0, 0) at (x, y), unblended;
// what falls outside is dropped.
void PlaceTile(const Image& tile, int32_t x, int32_t y, Image* sheet);

// One row: the layer over the background, the highlight alone and the
// shadow alone over mid grey, and the composite; each tile the renders'
// size, kTileGap transparent pixels apart.
Image SideBySide(const Image& layer, const CompositeParts& parts,
                 const CompositeSettings& settings);

// One tile of a sheet before it is laid out: its size and where the layer
// lies in it.
struct TilePlace {
  int32_t width = 0;
  int32_t height = 0;
  int32_t layerX = 0;
  int32_t layerY = 0;
};

// The grid of a sheet: kSheetColumns tiles a row, each tile large enough for
// every tile's relief with the layer at one place (originX, originY).
struct SheetLayout {
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t tileWidth = 0;
  int32_t tileHeight = 0;
  size_t columns = 0;
  size_t rows = 0;
  int64_t width = 0;  // the whole sheet
  int64_t height = 0;
};

SheetLayout LayOutSheet(const std::vector<TilePlace>& tiles);

// Whether the sheet is within the limits of any picture devhost makes.
bool SheetFits(const SheetLayout& layout);

// Where tile `index` (counted row by row) starts in the sheet.
int32_t TileX(const SheetLayout& layout, size_t index);
int32_t TileY(const SheetLayout& layout, size_t index);

// The sheet: each tile's renders composed again at the tile's size, the
// layer at the layout's origin, and placed in the grid.
Image ComposeSheet(const Image& layer, const std::vector<CompositeParts>& tiles,
                   const SheetLayout& layout,
                   const CompositeSettings& settings);

}  // namespace devhost
