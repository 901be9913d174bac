/*
 * Builds small deterministic layers for render tests and compares rendered pictures with expected
 * ones. Each builder starts from a clear picture, fills the colour bytes from a seeded generator
 * and then sets alpha by shape, so colour stays present even where alpha is 0. A layer goes into a
 * request through RequestFor; once there is a result, PlacedFor derives the expected placement
 * from both, and SamePicture reports the pixels that differ.
 */
#include "tests/render/render_test_support.h"

#include <cmath>
#include <random>
#include <sstream>

namespace render_test {
namespace {

Picture Blank(int32_t width, int32_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  // Widening before the multiplication keeps the pixel count from overflowing int32_t.
  picture.pixels.assign(static_cast<size_t>(width) * height,
                        Pixel8{0, 0, 0, 0});
  return picture;
}

// Colour bytes from a fixed seed; alpha as the shape says.
void Paint(Picture* picture, uint32_t seed) {
  std::mt19937 bits(seed);
  for (Pixel8& pixel : picture->pixels) {
    // One draw per pixel, its low three bytes used. The standard fixes mt19937's sequence, so a
    // seed gives the same colours on every platform.
    const uint32_t word = bits();
    pixel.red = static_cast<uint8_t>(word);
    pixel.green = static_cast<uint8_t>(word >> 8);
    pixel.blue = static_cast<uint8_t>(word >> 16);
  }
}

void Opaque(Picture* picture) {
  for (Pixel8& pixel : picture->pixels) {
    pixel.alpha = 255;
  }
}

std::string PixelText(const Pixel8& p) {
  std::ostringstream text;
  // The int conversions matter: a stream prints a uint8_t as a character, not a number.
  text << "(a " << int{p.alpha} << ", r " << int{p.red} << ", g "
       << int{p.green} << ", b " << int{p.blue} << ")";
  return text.str();
}

}  // namespace

Picture Disc(int32_t size, double radius) {
  Picture picture = Blank(size, size);
  Paint(&picture, 11);
  // Falls between pixels for an even size (4 gives 1.5) and on a pixel for an odd one (5 gives 2).
  const double centre = (size - 1) / 2.0;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const double dx = x - centre;
      const double dy = y - centre;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Full inside, a one-pixel ramp across the rim, empty outside.
      const double cover = std::fmin(1.0, std::fmax(0.0, radius + 0.5 - d));
      // The cast truncates: at d equal to the radius, cover is 0.5 and alpha is 127.
      picture.at(x, y).alpha = static_cast<uint8_t>(cover * 255.0);
    }
  }
  return picture;
}

Picture Square(int32_t size) {
  Picture picture = Blank(size, size);
  Paint(&picture, 12);
  Opaque(&picture);
  return picture;
}

Picture Line(int32_t length) {
  Picture picture = Blank(length, 1);
  Paint(&picture, 13);
  Opaque(&picture);
  return picture;
}

Picture Dot() {
  Picture picture = Blank(1, 1);
  Paint(&picture, 14);
  Opaque(&picture);
  return picture;
}

Picture Noise(int32_t width, int32_t height, uint32_t seed) {
  Picture picture = Blank(width, height);
  Paint(&picture, seed);
  // Needs a seed other than Paint's: with the same one, each alpha would repeat its pixel's red
  // byte.
  std::mt19937 bits(seed + 1000);
  for (Pixel8& pixel : picture.pixels) {
    pixel.alpha = static_cast<uint8_t>(bits());
  }
  return picture;
}

Picture Ripples(int32_t width, int32_t height, int32_t period,
                uint8_t amplitude, uint8_t after, bool down) {
  Picture picture = Blank(width, height);
  Paint(&picture, 23);
  const int32_t along = down ? height : width;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t position = down ? y : x;
      const int32_t line = down ? x : y;
      uint8_t alpha = 0;
      // Integer thirds: for 100 pixels, the ripples cover positions 33 to 65 and `after` starts at
      // 66.
      if (position >= 2 * along / 3) {
        alpha = after;
      } else if (position >= along / 3) {
        alpha = (position + line / 4) % period == 0 ? amplitude : 0;
      }
      picture.at(x, y).alpha = alpha;
    }
  }
  return picture;
}

devhost::Image ImageOf(const Picture& picture) {
  devhost::Image image = devhost::Image::Blank(picture.width, picture.height);
  // Replaces only the pixels; the image's other fields, such as its content rectangle, stay as
  // Blank set them.
  image.pixels = picture.pixels;
  return image;
}

Picture PictureOf(const devhost::Image& image) {
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels = image.pixels;
  return picture;
}

devhost::RenderRequest RequestFor(const Picture& layer,
                                  const devhost::ParamValues& values) {
  devhost::RenderRequest request;
  request.input = ImageOf(layer);
  request.values = values;
  return request;
}

Picture PlacedFor(const devhost::RenderRequest& request,
                  const devhost::RenderResult& result) {
  // PictureOf drops the content rectangle, so it is passed separately. Overrides in the request
  // win over the input's content and the result's frame origin, while the size comes from the
  // result alone.
  return bevel_reference::PlaceLayer(
      PictureOf(request.input), request.content.value_or(request.input.content),
      request.inputOriginX.value_or(result.frameOriginX),
      request.inputOriginY.value_or(result.frameOriginY), result.output.width,
      result.output.height);
}

::testing::AssertionResult SamePicture(const Picture& actual,
                                       const Picture& expected) {
  // Must come first, because the loop below indexes both pictures by the actual one's size.
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure()
           << "size " << actual.width << " x " << actual.height << ", expected "
           << expected.width << " x " << expected.height;
  }
  int64_t differing = 0;
  std::ostringstream first;
  for (int32_t y = 0; y < actual.height; ++y) {
    for (int32_t x = 0; x < actual.width; ++x) {
      const Pixel8& a = actual.at(x, y);
      const Pixel8& e = expected.at(x, y);
      if (a.alpha != e.alpha || a.red != e.red || a.green != e.green ||
          a.blue != e.blue) {
        // Counts each differing pixel but describes only the first five, in row order, to keep the
        // message short.
        if (++differing <= 5) {
          first << "\n  (" << x << ", " << y << "): " << PixelText(a)
                << ", expected " << PixelText(e);
        }
      }
    }
  }
  if (differing == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << differing << " of " << actual.width * actual.height
         << " pixels differ" << first.str();
}

}  // namespace render_test
