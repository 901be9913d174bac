/*
 * Shrinks a layer by averaging blocks of its pixels. ScaleLayer settles the output's size first;
 * Edge then cuts each source side into as many runs as the output has pixels. Neighbouring runs
 * share an edge, so at ratios up to 1 no source pixel is skipped or counted twice. Each block's
 * sums become one output pixel.
 */
#include "devhost/tool/image/scale_layer.h"

#include <algorithm>
#include <vector>

namespace devhost {
namespace {

// Output pixel i covers source pixels [Edge(i), Edge(i + 1)) along a side of
// `size` source pixels that becomes `scaled` pixels: Edge(i) = i * size /
// scaled, in 64 bits (both below 2^31).
int32_t Edge(int64_t i, int64_t size, int64_t scaled) {
  return static_cast<int32_t>(i * size / scaled);
}

}  // namespace

Image ScaleLayer(const Image& layer, Ratio ratio) {
  const auto scaledSide = [&](int32_t side) {
    // Adding the denominator less 1 rounds the division up: 5 pixels at 1/2 give (5 + 1) / 2 = 3.
    const int64_t numerator = int64_t(side) * ratio.numerator;
    return static_cast<int32_t>(std::max<int64_t>(
        1, (numerator + ratio.denominator - 1) / int64_t(ratio.denominator)));
  };
  if (layer.width == 0 || layer.height == 0) {
    return layer;
  }
  const int32_t width = scaledSide(layer.width);
  const int32_t height = scaledSide(layer.height);
  Image scaled = Image::Blank(width, height);
  for (int32_t y = 0; y < height; ++y) {
    // With 5 rows reduced to 3 the edges are 0, 1, 3 and 5, so the blocks hold 1, 2 and 2 rows.
    const int32_t top = Edge(y, layer.height, height);
    const int32_t bottom =
        std::max(top + 1, Edge(int64_t(y) + 1, layer.height, height));
    for (int32_t x = 0; x < width; ++x) {
      const int32_t left = Edge(x, layer.width, width);
      const int32_t right =
          std::max(left + 1, Edge(int64_t(x) + 1, layer.width, width));
      // At most 2^26 pixels of 255 * 255: below 2^42.
      uint64_t alpha = 0;
      uint64_t red = 0;
      uint64_t green = 0;
      uint64_t blue = 0;
      for (int32_t row = top; row < bottom; ++row) {
        for (int32_t column = left; column < right; ++column) {
          const Pixel8& p = layer.at(column, row);
          alpha += p.alpha;
          red += uint64_t{p.red} * p.alpha;
          green += uint64_t{p.green} * p.alpha;
          blue += uint64_t{p.blue} * p.alpha;
        }
      }
      const uint64_t count = uint64_t(bottom - top) * uint64_t(right - left);
      Pixel8& out = scaled.at(x, y);
      out.alpha = static_cast<uint8_t>((alpha + count / 2) / count);
      // Dividing by the alpha sum undoes the weighting: red 200 at alpha 255 beside a pixel of
      // alpha 0 stays 200, while alpha becomes 128. A block with no alpha has no colour to recover
      // and would divide by zero, so its colours stay as Blank made them.
      if (alpha != 0) {
        out.red = static_cast<uint8_t>((red + alpha / 2) / alpha);
        out.green = static_cast<uint8_t>((green + alpha / 2) / alpha);
        out.blue = static_cast<uint8_t>((blue + alpha / 2) / alpha);
      }
    }
  }
  return scaled;
}

}  // namespace devhost
