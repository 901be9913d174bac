// Laying one image over another at an offset: the part of `top` that lands
// inside `base`, pixel by pixel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "devhost/core/dev_host.h"

namespace devhost {

// The columns [fromX, toX) and rows [fromY, toY) of `top`, placed with its
// top-left corner at (x, y) of `base`, that fall inside `base`; empty when
// from >= to.
struct Overlap {
  int32_t fromX;
  int32_t fromY;
  int32_t toX;
  int32_t toY;
};

inline Overlap OverlapOf(const Image& top, int32_t x, int32_t y,
                         const Image& base) {
  return Overlap{std::max(0, -x), std::max(0, -y),
                 std::min(top.width, base.width - x),
                 std::min(top.height, base.height - y)};
}

// Calls draw(over, under) for each pixel of `top` placed with its top-left
// corner at (x, y) of `base` that falls inside `base`; the rest is clipped.
template <typename Draw>
void ForEachOverlap(const Image& top, int32_t x, int32_t y, Image* base,
                    const Draw& draw) {
  const Overlap overlap = OverlapOf(top, x, y, *base);
  for (int32_t row = overlap.fromY; row < overlap.toY; ++row) {
    for (int32_t column = overlap.fromX; column < overlap.toX; ++column) {
      draw(top.at(column, row), base->at(column + x, row + y));
    }
  }
}

}  // namespace devhost
