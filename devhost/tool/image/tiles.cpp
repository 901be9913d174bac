/*
 * Copies pixels between images row by row without blending, alpha included; cutting an output back
 * to its layer is the same copy at a negative offset.
 */
#include "devhost/tool/image/tiles.h"

#include <algorithm>

#include "devhost/tool/image/overlap.h"

namespace devhost {

void PlaceTile(const Image& tile, int32_t x, int32_t y, Image* sheet) {
  const Overlap overlap = OverlapOf(tile, x, y, *sheet);
  for (int32_t row = overlap.fromY; row < overlap.toY; ++row) {
    std::copy(&tile.at(overlap.fromX, row),
              &tile.at(overlap.fromX, row) + (overlap.toX - overlap.fromX),
              &sheet->at(overlap.fromX + x, row + y));
  }
}

Image CutToLayer(const Image& output, int32_t layerX, int32_t layerY,
                 int32_t width, int32_t height) {
  Image cut;
  CutToLayerInto(output, layerX, layerY, width, height, &cut);
  return cut;
}

void CutToLayerInto(const Image& output, int32_t layerX, int32_t layerY,
                    int32_t width, int32_t height, Image* cut) {
  // Clears first, so `cut` must not be `output`. With the layer at (10, 10), output pixel (10, 10)
  // lands on (0, 0).
  cut->Reset(width, height);
  PlaceTile(output, -layerX, -layerY, cut);
}

}  // namespace devhost
