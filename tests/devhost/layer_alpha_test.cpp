// A layer's alpha: telling a layer without transparency, and the alpha made
// from brightness; and the hint for a file that is not a PNG.
#include <gtest/gtest.h>

#include <string>

#include "devhost/tool/image/alpha_source.h"
#include "devhost/tool/io/format_hint.h"

namespace {

using devhost::Image;

// Six opaque pixels first, then one pixel below 255 at either end of the array, so a scan that
// misses the first or the last pixel fails. An alpha of 254 is already transparency.
TEST(HasTransparency, AnyPixelBelowOpaque) {
  Image layer = Image::Blank(3, 2);
  for (Pixel8& p : layer.pixels) {
    p = Pixel8{255, 10, 20, 30};
  }
  EXPECT_FALSE(devhost::HasTransparency(layer));
  // The last pixel alone, and the first alone.
  layer.pixels.back().alpha = 254;
  EXPECT_TRUE(devhost::HasTransparency(layer));
  // Opaque again, so that the next check rests on the first pixel alone.
  layer.pixels.back().alpha = 255;
  layer.pixels.front().alpha = 0;
  EXPECT_TRUE(devhost::HasTransparency(layer));
}

// Pixel8 lists alpha first, then red, green and blue. The brightness is rounded to the nearest
// whole number, as green's 149.7 giving 150 shows, and is scaled by the alpha the pixel had.
TEST(AlphaFromLuminance, BrightnessTimesTheAlphaThere) {
  const struct {
    Pixel8 in;
    uint8_t alpha;
  } cases[] = {
      {{255, 255, 255, 255}, 255},  // white, opaque
      {{255, 0, 0, 0}, 0},          // black
      {{255, 255, 0, 0}, 76},       // red: 299 * 255 / 1000 = 76.2
      {{255, 0, 255, 0}, 150},      // green: 149.7
      {{255, 0, 0, 255}, 29},       // blue: 29.1
      {{255, 128, 128, 128}, 128},  // grey
      {{128, 255, 255, 255}, 128},  // white at half alpha
      {{128, 128, 128, 128}, 64},   // 128 * 128 / 255 = 64.25
      {{0, 255, 255, 255}, 0},      // transparent stays so
  };
  // One row with a pixel for each case, so a pixel's index is its case's index.
  Image layer = Image::Blank(int32_t(std::size(cases)), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    layer.pixels[i] = cases[i].in;
  }
  devhost::AlphaFromLuminance(&layer);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(layer.pixels[i].alpha, cases[i].alpha) << i;
    // Only the alpha may change; the colours are not multiplied by it.
    EXPECT_EQ(layer.pixels[i].red, cases[i].in.red) << i;
    EXPECT_EQ(layer.pixels[i].green, cases[i].in.green) << i;
    EXPECT_EQ(layer.pixels[i].blue, cases[i].in.blue) << i;
  }
}

TEST(NotPngText, NamesTheFormatAndHowToConvert) {
  // An empty format means not recognised, as for RIFF data that is not WebP. Lengths are given
  // where bytes after a zero matter, since a plain literal ends at its first zero: the BMP case
  // passes three bytes. The literal before "ftypavif" is split because \x1c would otherwise take
  // the f as a further hex digit.
  const struct {
    std::string bytes;
    const char* format;
  } cases[] = {
      {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "JPEG"},
      {std::string("II*\0\x08\0\0\0", 8), "TIFF"},
      {std::string("MM\0*\0\0\0\x08", 8), "TIFF"},
      {"GIF89a", "GIF"},
      {"BM\x36\0\0\0", "BMP"},
      {std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), "WebP"},
      {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), ""},
      {std::string("\0\0\0\x1c"
                   "ftypavif",
                   12),
       "HEIF or AVIF"},
      {"8BPS\0\x01", "a PSD file (layered image)"},
      {"hello, world", ""},
      {"", ""},
      {"B", ""},
  };
  for (const auto& c : cases) {
    // The short cases, down to no bytes at all, need the size to be respected before any signature
    // is compared.
    const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(devhost::ImageFormatOf(data, c.bytes.size()), c.format)
        << c.bytes;
    const std::string text = devhost::NotPngText(data, c.bytes.size());
    // rfind from position 0 can match only at the start.
    EXPECT_EQ(text.rfind("not a PNG file", 0), 0u) << text;
    EXPECT_NE(text.find("convert it to a PNG"), std::string::npos) << text;
    // A guess at the format is offered exactly when there is one.
    EXPECT_EQ(text.find("looks like") != std::string::npos,
              std::string(c.format).size() > 0)
        << text;
  }
}

}  // namespace
