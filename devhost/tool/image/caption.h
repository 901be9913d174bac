// Captions drawn into pictures: a line of text turned into a coverage mask
// by FreeType, with the DejaVu Sans face that devhost carries in itself (so
// that every build and every machine draws the same pixels), and the mask
// laid over an RGBA image in one colour. Pixel work only: no files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

// How much of each pixel the text covers.
struct CoverageMask {
  int32_t width = 0;
  int32_t height = 0;             // the face's line height at the size drawn
  int32_t baseline = 0;           // rows from the top row down to the baseline
  std::vector<uint8_t> coverage;  // width x height, row by row; 0 to 255

  uint8_t at(int32_t x, int32_t y) const {
    return coverage[size_t(y) * size_t(width) + size_t(x)];
  }
};

// The smallest and largest em sizes a caption is drawn at, in pixels.
constexpr int32_t kSmallestTextSize = 6;
constexpr int32_t kLargestTextSize = 256;

// `text` as one line at an em size of `pixelSize` pixels (clamped to the
// sizes above): the mask is as tall as the face's line and as wide as the
// pen travels (or as far as a glyph's ink reaches past it). A character
// outside printable ASCII is drawn as '?'. False with *why when the font
// engine fails.
bool RasterizeText(std::string_view text, int32_t pixelSize, CoverageMask* mask,
                   std::string* why);

// `color` laid over `image` (straight alpha, source-over) through the mask,
// its pixel (0, 0) at (x, y): each pixel's alpha is color.alpha times its
// coverage / 255, rounded to the nearest; an uncovered pixel is left as it
// is, and what falls outside the image is dropped.
void BlendCoverage(const CoverageMask& mask, int32_t x, int32_t y, Pixel8 color,
                   Image* image);

// A caption band: the rectangle (x, y, width, height) of `image` filled
// with `band`, and `text` drawn in `ink` on it, left-aligned after a margin
// and centred down. The text is as large as the band leaves room for, made
// smaller (down to kSmallestTextSize) when it would not fit across, and cut
// at the band's right margin when even that is too wide. False with *why
// when the font engine fails.
bool DrawCaptionBand(std::string_view text, int32_t x, int32_t y, int32_t width,
                     int32_t height, Pixel8 band, Pixel8 ink, Image* image,
                     std::string* why);

}  // namespace devhost
