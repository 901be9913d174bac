// The render written out plainly for the tests, from the definitions alone:
// the host's fill and copy with the trimming, the two tents as weighted sums
// with their floors and limits, the light constants and the shading formula,
// the layer write. Slow and obvious; it shares no code with the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host_types.h"

namespace bevel_reference {

// A w x h image, row-major, no padding.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Pixel8> pixels;

  Pixel8& at(int32_t x, int32_t y) {
    return pixels[static_cast<size_t>(y) * width + x];
  }
  const Pixel8& at(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

// What the job is given, as the render command derives it.
struct BevelSettings {
  int32_t radius = 5;          // whole blur radius, 2..50
  double angle = 120.0;        // degrees, already turned
  int32_t depth = 5;           // as it reaches the shading
  bool showHighlight = false;  // else the shadow side
  Pixel8 color{255, 255, 255, 255};
};

// The output after a fill that zeroes every byte and a copy of the content
// rectangle of `layer` moved by the origin's low 16 bits: layer pixel (x, y)
// lands at output (x + originX + 1, y + originY + 1) when that lies in
// columns 1..w-1 and rows 1..h-1; everything else stays 0.
Picture PlaceLayer(const Picture& layer, Rect16 content, int32_t originX,
                   int32_t originY, int32_t w, int32_t h);

// The finished output for the placed image (the output after fill and copy).
// The height map is laid out as the job keeps it, (w + 1) x (h + 1) elements
// with pitch w: the tents cover alpha rows 0..h-3 and columns 0..w-3 only, and
// the shading's windows find the rest zero and read past a row's end into the
// next row.
Picture RenderBevel(const Picture& placed, const BevelSettings& settings);

}  // namespace bevel_reference
