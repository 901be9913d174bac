// Laying one image over another at an offset: the part of `top` that lands
// inside `base`, pixel by pixel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "devhost/core/dev_host.h"

namespace devhost {

// Calls draw(over, under) for each pixel of `top` placed with its top-left
// corner at (x, y) of `base` that falls inside `base`; the rest is clipped.
template <typename Draw>
void ForEachOverlap(const Image& top, int32_t x, int32_t y, Image* base,
                    const Draw& draw) {
  const int32_t fromX = std::max(0, -x);
  const int32_t fromY = std::max(0, -y);
  const int32_t toX = std::min(top.width, base->width - x);
  const int32_t toY = std::min(top.height, base->height - y);
  for (int32_t row = fromY; row < toY; ++row) {
    for (int32_t column = fromX; column < toX; ++column) {
      draw(top.at(column, row), base->at(column + x, row + y));
    }
  }
}

}  // namespace devhost
