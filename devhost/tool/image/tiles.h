// Pictures set side by side (the composite's one row and the sheet's grid,
// laid out in sheet_plan.h): the renders of one tile, and a tile put in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devhost/core/dev_host.h"
#include "devhost/tool/image/composite.h"

namespace devhost {

// Pixels between tiles, and round them.
constexpr int32_t kTileGap = 8;
// The most tiles in a row of a sheet that varies one option.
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

// The width x height rectangle of `output` whose top-left corner is at
// (layerX, layerY): an output cut back to its layer's size and place, so
// that it lies on the layer with no offset. What the relief drew outside the
// layer is dropped; what of the rectangle the output does not cover is
// clear.
Image CutToLayer(const Image& output, int32_t layerX, int32_t layerY,
                 int32_t width, int32_t height);
// The same into *cut, whose memory is used again when it holds enough.
void CutToLayerInto(const Image& output, int32_t layerX, int32_t layerY,
                    int32_t width, int32_t height, Image* cut);

}  // namespace devhost
