/*
 * Computes the picture a render is expected to produce, in two calls made in order. PlaceLayer
 * builds the output as it stands after fill and copy; RenderBevel takes that picture, blurs its
 * alpha into a height map and shades each pixel from the slope of a 3 x 3 window against a
 * fixed-elevation light. Everything passes by value or const reference, so no state survives
 * between calls.
 */
#include "tests/render/bevel_reference.h"

#include <cmath>
#include <cstdlib>

#include "tests/blur/tent_reference.h"

namespace bevel_reference {
namespace {

constexpr double kDegree = 0.017453292519943295;  // pi / 180
constexpr double kElevation = 30.0;

uint8_t Clamp(int32_t value) {
  if (value >= 255) {
    return 255;
  }
  return value <= 0 ? 0 : static_cast<uint8_t>(value);
}

struct Light {
  int32_t x;
  int32_t y;
  int32_t normalZSquared;
  int32_t zTerm;
};

// The casts truncate toward zero, and the shading depends on that. For angle 300 and depth 5, x is
// 110 (from 110.8), y is -191 (from -191.9), k is 306 and normalZSquared is 93636.
Light LightOf(double angle, int32_t depth) {
  const double er = kElevation * kDegree;
  const double ce = std::cos(er);
  const double ar = angle * kDegree;
  const double ch = ce * 255.9;
  Light light{};
  light.x = static_cast<int32_t>(std::cos(ar) * ch);
  light.y = static_cast<int32_t>(std::sin(ar) * ch);
  const double z = std::sin(er) * 255.9;
  // Depth 0 would divide by zero; both z values then stay 0 and only the slope counts.
  if (depth != 0) {
    const double k = 1530.0 / static_cast<double>(depth);
    light.normalZSquared = static_cast<int32_t>(k * k);
    light.zTerm = static_cast<int32_t>(k * z);
  }
  return light;
}

// The blurred height map, (w + 1) x (h + 1) elements with pitch w.
std::vector<uint16_t> HeightMap(const Picture& placed, int32_t radius) {
  const int32_t w = placed.width;
  const int32_t h = placed.height;
  // The extra row and column keep the shading windows in bounds: the furthest index read is h * w
  // + w, which for 7 x 5 is 42 of 48 elements.
  std::vector<uint16_t> height(static_cast<size_t>(w + 1) * (h + 1), 0);
  // The blurred block: alpha rows 0..h-3, columns 0..w-3.
  const int32_t rows = h - 2;
  const int32_t columns = w - 2;
  // With a side of 2 or less there is nothing to blur, and the all-zero map shades as flat.
  if (rows <= 0 || columns <= 0) {
    return height;
  }
  std::vector<uint8_t> alpha(static_cast<size_t>(rows) * columns);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x) {
      alpha[static_cast<size_t>(y) * columns + x] = placed.at(x, y).alpha;
    }
  }
  const ReferenceMaps maps =
      ReferenceBlur(alpha, rows, columns, 0, 0, rows, columns, radius);
  // Moves the block from pitch `columns` to pitch w, leaving the last two columns of each row
  // zero.
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x) {
      height[static_cast<size_t>(y) * w + x] =
          maps.height[static_cast<size_t>(y) * columns + x];
    }
  }
  return height;
}

}  // namespace

Picture PlaceLayer(const Picture& layer, Rect16 content, int32_t originX,
                   int32_t originY, int32_t w, int32_t h) {
  Picture out;
  out.width = w;
  out.height = h;
  out.pixels.assign(static_cast<size_t>(w) * h, Pixel8{0, 0, 0, 0});
  // Only the origin's low 16 bits count.
  const int32_t dx = static_cast<int16_t>(originX) + 1;
  // The 1 is added in 32 bits, so an origin of 32767 gives 32768 and the pixel falls outside
  // instead of wrapping.
  const int32_t dy = static_cast<int16_t>(originY) + 1;
  for (int32_t y = content.top; y < content.bottom; ++y) {
    for (int32_t x = content.left; x < content.right; ++x) {
      const int32_t ox = x + dx;
      const int32_t oy = y + dy;
      // Row 0 and column 0 are never written, which leaves a clear border. The layer is read only
      // for pixels that land, so those must lie inside it.
      if (ox >= 1 && ox <= w - 1 && oy >= 1 && oy <= h - 1) {
        out.at(ox, oy) = layer.at(x, y);
      }
    }
  }
  return out;
}

Picture RenderBevel(const Picture& placed, const BevelSettings& settings) {
  const int32_t w = placed.width;
  const int32_t h = placed.height;
  const std::vector<uint16_t> height = HeightMap(placed, settings.radius);
  const Light light = LightOf(settings.angle, settings.depth);

  Picture out = placed;
  // Alpha 0 everywhere first: the last row and column end that way, with
  // their colour bytes as the copy left them.
  for (Pixel8& pixel : out.pixels) {
    pixel.alpha = 0;
  }
  for (int32_t i = 0; i + 1 < h; ++i) {
    for (int32_t j = 0; j + 1 < w; ++j) {
      // The window's elements through the pitch w alone: past a row's end
      // it continues at the start of the next row.
      const auto at = [&](int32_t u, int32_t v) {
        return static_cast<int32_t>(
            height[static_cast<size_t>(i + u) * w + (j + v)]);
      };
      // Left column minus right, while gy is bottom row minus top: gx is positive where the height
      // falls to the right, gy where it rises downward.
      const int32_t gx =
          (at(0, 0) + at(1, 0) + at(2, 0)) - (at(0, 2) + at(1, 2) + at(2, 2));
      const int32_t gy =
          (at(2, 0) + at(2, 1) + at(2, 2)) - (at(0, 0) + at(0, 1) + at(0, 2));
      uint8_t highlight = 0;
      uint8_t shadow = 0;
      // A flat window keeps both sides at 0, so level areas stay clear. It also keeps n below
      // above zero when depth is 0.
      if (gx != 0 || gy != 0) {
        const double fx = gx * 0.00390625;
        const double fy = gy * 0.00390625;
        const double dot = (fy * light.y + fx * light.x) + light.zTerm;
        // The slope faces away from the light: full shadow, no highlight.
        if (dot <= 0.0) {
          shadow = 255;
        } else {
          const double n =
              std::sqrt((fy * fy + fx * fx) + light.normalZSquared);
          const int32_t s = static_cast<int32_t>(dot / n);
          // The two sides meet near s = 128: s = 100 gives shadow 56 and highlight 0, s = 200
          // gives shadow 0 and highlight 146.
          shadow = Clamp(2 * (128 - s));
          highlight = Clamp(2 * s - 254);
        }
      }
      Pixel8& pixel = out.at(j, i);
      pixel.red = settings.color.red;
      pixel.green = settings.color.green;
      pixel.blue = settings.color.blue;
      // Only the chosen side is written, and the alpha of settings.color is ignored.
      pixel.alpha = settings.showHighlight ? highlight : shadow;
    }
  }
  return out;
}

}  // namespace bevel_reference
