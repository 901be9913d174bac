#include "bench/silhouette.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace bench {
namespace {

// One cell of the layer's grid holds one shape, centred; cells repeat in a
// fixed order of four shapes, shifted by one on every row of cells. Sizes
// are in units of kUnit pixels.
constexpr double kUnit = 1.75;
constexpr double kCell = 240.0 * kUnit;

// Signed distances in pixels, negative inside.
double DiscDistance(double x, double y, double r) {
  return std::hypot(x, y) - r;
}

double RoundedBoxDistance(double x, double y, double halfWidth,
                          double halfHeight, double corner) {
  const double qx = std::fabs(x) - (halfWidth - corner);
  const double qy = std::fabs(y) - (halfHeight - corner);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - corner;
}

// The distance to a shape of kind 0 to 3 in units, x and y from its centre.
double UnitShapeDistance(int32_t kind, double x, double y) {
  switch (kind) {
    case 0:
      return DiscDistance(x, y, 80.0);
    case 1:
      return RoundedBoxDistance(x, y, 80.0, 62.0, 14.0);
    case 2: {
      const double ring = DiscDistance(x, y, 100.0);
      return std::max(ring, -(ring + 34.0));
    }
    default: {
      // Three upright bars, like a short word.
      double d = 1e9;
      for (int i = -1; i <= 1; ++i) {
        d = std::min(d, RoundedBoxDistance(x - 60.0 * i, y, 19.0, 95.0, 3.0));
      }
      return d;
    }
  }
}

// The same in pixels.
double ShapeDistance(int32_t kind, double x, double y) {
  return kUnit * UnitShapeDistance(kind, x / kUnit, y / kUnit);
}

devhost::Image Make(int32_t width, int32_t height) {
  devhost::Image layer = devhost::Image::Blank(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const int32_t column = static_cast<int32_t>(px / kCell);
      const int32_t row = static_cast<int32_t>(py / kCell);
      const double cx = (column + 0.5) * kCell;
      const double cy = (row + 0.5) * kCell;
      const double d = ShapeDistance((column + row) % 4, px - cx, py - cy);
      const double cover = std::clamp(0.5 - d, 0.0, 1.0);
      Pixel8& pixel = layer.at(x, y);
      pixel.alpha = static_cast<uint8_t>(cover * 255.0 + 0.5);
      pixel.red = 200;
      pixel.green = 120;
      pixel.blue = 40;
    }
  }
  return layer;
}

}  // namespace

const devhost::Image& Silhouette(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<devhost::Image>>
      made;
  std::unique_ptr<devhost::Image>& slot = made[{width, height}];
  if (!slot) {
    slot = std::make_unique<devhost::Image>(Make(width, height));
  }
  return *slot;
}

double Coverage(const devhost::Image& layer) {
  size_t covered = 0;
  for (const Pixel8& pixel : layer.pixels) {
    covered += pixel.alpha != 0;
  }
  return static_cast<double>(covered) /
         static_cast<double>(layer.pixels.size());
}

}  // namespace bench
