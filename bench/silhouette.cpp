#include "bench/silhouette.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace bench {
namespace {

// Signed distances in pixels, negative inside.
double DiscDistance(double x, double y, double cx, double cy, double r) {
  return std::hypot(x - cx, y - cy) - r;
}

double RoundedBoxDistance(double x, double y, double left, double top,
                          double right, double bottom, double corner) {
  const double cx = (left + right) / 2.0;
  const double cy = (top + bottom) / 2.0;
  const double qx = std::fabs(x - cx) - ((right - left) / 2.0 - corner);
  const double qy = std::fabs(y - cy) - ((bottom - top) / 2.0 - corner);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - corner;
}

devhost::Image Make(int32_t width, int32_t height) {
  devhost::Image layer = devhost::Image::Blank(width, height);
  const double w = width;
  const double h = height;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      double d = DiscDistance(px, py, 0.25 * w, 0.40 * h, 0.24 * h);
      d = std::min(d, RoundedBoxDistance(px, py, 0.52 * w, 0.12 * h, 0.88 * w,
                                         0.46 * h, 0.05 * h));
      const double ring = DiscDistance(px, py, 0.70 * w, 0.74 * h, 0.17 * h);
      d = std::min(d, std::max(ring, -(ring + 0.08 * h)));
      // A line of lettering: eight upright bars under the disc.
      for (int i = 0; i < 8; ++i) {
        const double left = (0.08 + 0.045 * i) * w;
        d = std::min(
            d, RoundedBoxDistance(px, py, left, 0.72 * h, left + 0.025 * w,
                                  0.90 * h, 0.004 * h));
      }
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
  double sum = 0.0;
  for (const Pixel8& pixel : layer.pixels) {
    sum += pixel.alpha;
  }
  return sum / (255.0 * static_cast<double>(layer.pixels.size()));
}

}  // namespace bench
