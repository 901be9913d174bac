// Captions: the text's coverage mask (glyphs side by side at their pens,
// upright, scaled with the size) and how a mask and a caption band are laid
// into a picture, against small references written here.
#include "devhost/tool/image/caption.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "devhost/tool/image/blend.h"
#include "devhost/tool/image/sheet_tile.h"

namespace {

using devhost::CoverageMask;
using devhost::Image;

CoverageMask Mask(const std::string& text, int32_t size) {
  CoverageMask mask;
  std::string why;
  EXPECT_TRUE(devhost::RasterizeText(text, size, &mask, &why)) << why;
  EXPECT_EQ(mask.coverage.size(), size_t(mask.width) * size_t(mask.height));
  return mask;
}

// The first and last rows (or columns) with any coverage; -1, -1 when none.
struct Span {
  int32_t first = -1;
  int32_t last = -1;
};

Span InkRows(const CoverageMask& mask) {
  Span span;
  for (int32_t y = 0; y < mask.height; ++y) {
    for (int32_t x = 0; x < mask.width; ++x) {
      if (mask.at(x, y) != 0) {
        span.first = span.first < 0 ? y : span.first;
        span.last = y;
      }
    }
  }
  return span;
}

Span InkColumns(const CoverageMask& mask) {
  Span span;
  for (int32_t x = 0; x < mask.width; ++x) {
    for (int32_t y = 0; y < mask.height; ++y) {
      if (mask.at(x, y) != 0) {
        span.first = span.first < 0 ? x : span.first;
        span.last = x;
      }
    }
  }
  return span;
}

TEST(RasterizeText, GlyphsStandUprightOnTheBaseline) {
  const CoverageMask capital = Mask("H", 24);
  ASSERT_GT(capital.height, 24);  // a line is taller than the em
  ASSERT_GT(capital.baseline, capital.height / 2);
  ASSERT_LT(capital.baseline, capital.height);
  const Span h = InkRows(capital);
  ASSERT_GE(h.first, 0);
  // A capital sits on the baseline and reaches about 0.73 em up.
  EXPECT_EQ(h.last, capital.baseline - 1);
  EXPECT_NEAR(capital.baseline - h.first, 0.73 * 24, 2);

  // A descender goes below the baseline, a full stop stays just above it,
  // and an apostrophe stays in the upper half: rows drawn upside down or
  // from the wrong end of a glyph's bitmap move all three.
  const Span g = InkRows(Mask("g", 24));
  EXPECT_GE(g.last, capital.baseline + 3);
  const Span stop = InkRows(Mask(".", 24));
  EXPECT_EQ(stop.last, capital.baseline - 1);
  EXPECT_GT(stop.first, capital.baseline - 6);
  const Span apostrophe = InkRows(Mask("'", 24));
  EXPECT_LT(apostrophe.last, capital.height / 2);
}

TEST(RasterizeText, EachGlyphAtItsPen) {
  // "o" and a space advance the pen by whole pixels, and "o o" is "o " with
  // "o" again after it, column for column.
  const CoverageMask o = Mask("o", 18);
  const CoverageMask oSpace = Mask("o ", 18);
  const CoverageMask both = Mask("o o", 18);
  ASSERT_GT(oSpace.width, o.width);
  ASSERT_EQ(both.height, o.height);
  ASSERT_GE(both.width, oSpace.width + o.width);
  for (int32_t y = 0; y < both.height; ++y) {
    for (int32_t x = 0; x < oSpace.width; ++x) {
      ASSERT_EQ(both.at(x, y), oSpace.at(x, y)) << x << "," << y;
    }
    for (int32_t x = 0; x < o.width; ++x) {
      ASSERT_EQ(both.at(oSpace.width + x, y), o.at(x, y)) << x << "," << y;
    }
  }
  // The space itself is only an advance.
  EXPECT_EQ(InkColumns(oSpace).last, InkColumns(o).last);
  const CoverageMask space = Mask(" ", 18);
  EXPECT_GT(space.width, 0);
  EXPECT_EQ(InkRows(space).first, -1);
}

TEST(RasterizeText, SizeScalesTheLine) {
  const CoverageMask small = Mask("blur=5", 12);
  const CoverageMask large = Mask("blur=5", 36);
  EXPECT_NEAR(large.height, 3 * small.height, 3);
  EXPECT_NEAR(large.width, 3 * small.width, 6);
  // Out-of-range sizes are taken as the nearest allowed one.
  EXPECT_EQ(Mask("x", 1).height, Mask("x", devhost::kSmallestTextSize).height);
  EXPECT_EQ(Mask("x", 100000).height,
            Mask("x", devhost::kLargestTextSize).height);
}

TEST(RasterizeText, OddCharactersAndEmptyText) {
  const CoverageMask question = Mask("?", 16);
  for (const std::string odd : {"\xc3", "\n", "\x7f", "\x01"}) {
    const CoverageMask mask = Mask(odd, 16);
    EXPECT_EQ(mask.coverage, question.coverage) << int(odd[0]);
  }
  const CoverageMask empty = Mask("", 16);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, question.height);
}

// The blend written out: the colour's alpha scaled by the coverage, over
// whatever is there, for the pixels of the mask inside the image.
Image ReferenceBlend(const CoverageMask& mask, int32_t x, int32_t y,
                     Pixel8 color, Image image) {
  for (int32_t my = 0; my < mask.height; ++my) {
    for (int32_t mx = 0; mx < mask.width; ++mx) {
      const int32_t ix = x + mx;
      const int32_t iy = y + my;
      if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height ||
          mask.at(mx, my) == 0) {
        continue;
      }
      Pixel8 ink = color;
      ink.alpha = uint8_t(std::lround(color.alpha * (mask.at(mx, my) / 255.0)));
      image.at(ix, iy) = devhost::BlendPixel(ink, image.at(ix, iy),
                                             devhost::BlendMode::kNormal);
    }
  }
  return image;
}

TEST(BlendCoverage, ClippedOnEachAxisByItsOwnOffset) {
  CoverageMask mask;
  mask.width = 4;
  mask.height = 3;
  mask.baseline = 2;
  mask.coverage = {0, 255, 128, 1, 64, 0, 255, 200, 255, 17, 0, 90};
  Image base = Image::Blank(6, 5);
  for (int32_t y = 0; y < base.height; ++y) {
    for (int32_t x = 0; x < base.width; ++x) {
      base.at(x, y) = Pixel8{uint8_t(40 * y + 15), uint8_t(30 * x),
                             uint8_t(200 - 20 * y), uint8_t(7 * x * y)};
    }
  }
  const Pixel8 inks[] = {{255, 250, 10, 20}, {128, 0, 90, 255}};
  // Offsets that clip each side, the two axes differently, and none.
  const struct {
    int32_t x, y;
  } places[] = {{1, 1},  {-1, 0}, {0, -2}, {-3, 1}, {2, -1}, {3, 3},
                {4, -2}, {-2, 4}, {-4, 0}, {0, 5},  {6, 0},  {-9, -9}};
  for (const Pixel8 ink : inks) {
    for (const auto& place : places) {
      Image got = base;
      devhost::BlendCoverage(mask, place.x, place.y, ink, &got);
      const Image expected = ReferenceBlend(mask, place.x, place.y, ink, base);
      for (size_t i = 0; i < got.pixels.size(); ++i) {
        const Pixel8 g = got.pixels[i];
        const Pixel8 e = expected.pixels[i];
        ASSERT_TRUE(g.alpha == e.alpha && g.red == e.red &&
                    g.green == e.green && g.blue == e.blue)
            << "at " << place.x << "," << place.y << " pixel " << i;
      }
    }
  }
}

TEST(DrawCaptionBand, TextInkInsideTheBandOnly) {
  const Pixel8 outside{255, 1, 2, 3};
  const Pixel8 band{255, 64, 64, 64};
  const Pixel8 ink{255, 255, 255, 255};
  const int32_t x = 5;
  const int32_t y = 40;
  const int32_t width = 150;
  const int32_t height = 20;
  for (const std::string text :
       {"blur=5", "angle=45 blur=2.5 (default)",
        "a caption far too long for the band it is drawn in, cut at its "
        "margin"}) {
    Image picture = Image::Blank(170, 70);
    for (Pixel8& p : picture.pixels) {
      p = outside;
    }
    std::string why;
    ASSERT_TRUE(devhost::DrawCaptionBand(text, x, y, width, height, band, ink,
                                         &picture, &why))
        << why;
    int32_t inked = 0;
    int32_t lastInkColumn = -1;
    for (int32_t py = 0; py < picture.height; ++py) {
      for (int32_t px = 0; px < picture.width; ++px) {
        const Pixel8 p = picture.at(px, py);
        const bool inBand =
            px >= x && px < x + width && py >= y && py < y + height;
        if (!inBand) {
          ASSERT_EQ(p.red, outside.red) << text << " at " << px << "," << py;
          continue;
        }
        ASSERT_EQ(p.alpha, 255);
        ASSERT_EQ(p.red, p.green);  // grey between the band and the ink
        if (p.red != band.red) {
          ++inked;
          lastInkColumn = std::max(lastInkColumn, px);
        }
      }
    }
    EXPECT_GT(inked, 40) << text;
    EXPECT_LT(lastInkColumn, x + width - 2) << text;
  }
}

TEST(DrawCaptionBand, ShrinksTextToFitAcross) {
  // Text that fits at the band's own size is drawn at it; longer text is
  // drawn smaller and so reaches less far down.
  const int32_t height = 30;
  const auto inkRows = [&](const std::string& text, int32_t width) {
    Image picture = Image::Blank(width, height);
    std::string why;
    EXPECT_TRUE(devhost::DrawCaptionBand(
        text, 0, 0, width, height, Pixel8{255, 0, 0, 0},
        Pixel8{255, 255, 255, 255}, &picture, &why));
    Span span;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (picture.at(x, y).red != 0) {
          span.first = span.first < 0 ? y : span.first;
          span.last = y;
        }
      }
    }
    return span.last - span.first;
  };
  const int32_t roomy = inkRows("Hg", 400);
  const int32_t tight = inkRows("HgHgHgHgHgHgHgHgHgHg", 160);
  EXPECT_GT(roomy, 15);
  EXPECT_LT(tight, roomy * 2 / 3);
  EXPECT_GT(tight, 4);
}

TEST(PlaceCaptionedTile, TileAndBandInTheirCellOnly) {
  // Five tiles in rows of three: the last row is partly filled, and the
  // second tile is the defaults'.
  const std::vector<devhost::TileFrame> frames(
      5, devhost::TileFrame{40, 30, 5, 5});
  devhost::SheetLayout layout;
  std::string why;
  ASSERT_TRUE(devhost::PlanSheet(frames, 3, 8, true,
                                 devhost::PictureLimits{30000, 1 << 26},
                                 &layout, &why));
  const devhost::FrameColors colors = devhost::FrameColorsFor({});
  Image sheet = devhost::FrameImage(layout, colors);
  const Image frame = sheet;
  for (size_t i = 0; i < frames.size(); ++i) {
    Image tile = Image::Blank(layout.tileWidth, layout.tileHeight);
    for (Pixel8& p : tile.pixels) {
      p = Pixel8{255, uint8_t(100 + i), 200, 7};
    }
    ASSERT_TRUE(devhost::PlaceCaptionedTile(layout, i, tile,
                                            "blur=" + std::to_string(i), i == 1,
                                            colors, &sheet, &why))
        << why;
  }
  const int32_t band = layout.captionHeight;
  for (int32_t y = 0; y < sheet.height; ++y) {
    for (int32_t x = 0; x < sheet.width; ++x) {
      const Pixel8 p = sheet.at(x, y);
      int32_t owner = -1;
      bool inBand = false;
      for (size_t i = 0; i < frames.size(); ++i) {
        const devhost::TilePlace at = devhost::TileAt(layout, i);
        if (x >= at.x && x < at.x + layout.tileWidth && y >= at.y &&
            y < at.y + layout.tileHeight + band) {
          owner = int32_t(i);
          inBand = y >= at.y + layout.tileHeight;
        }
      }
      if (owner < 0) {  // the frame, the empty cell of the last row too
        ASSERT_EQ(p.red, frame.at(x, y).red) << x << "," << y;
      } else if (!inBand) {
        ASSERT_EQ(p.red, 100 + owner) << x << "," << y;
        ASSERT_EQ(p.green, 200) << x << "," << y;
      } else {
        // The band's colour or the caption's ink over it, never the tile.
        ASSERT_GE(p.blue, 64) << x << "," << y;
        const Pixel8 bandColor = owner == 1 ? colors.markedBand : colors.band;
        if (x == devhost::TileAt(layout, size_t(owner)).x) {
          ASSERT_EQ(p.red, bandColor.red) << x << "," << y;
          ASSERT_EQ(p.blue, bandColor.blue) << x << "," << y;
        }
      }
    }
  }
}

TEST(SideBySide, FourCaptionedTilesInARowOnAFrame) {
  devhost::CompositeParts parts;
  parts.highlight = Image::Blank(60, 40);
  parts.shadow = Image::Blank(60, 40);
  parts.composite = Image::Blank(60, 40);
  parts.composite.at(59, 39) = {255, 1, 2, 3};
  parts.shadow.at(0, 0) = {255, 0, 0, 0};
  parts.layerX = 1;
  parts.layerY = 1;
  Image layer = Image::Blank(3, 2);
  layer.at(0, 0) = {255, 50, 60, 70};
  devhost::SheetLayout layout;
  std::string why;
  ASSERT_TRUE(devhost::PlanSideBySide(
      devhost::TileFrame{60, 40, 1, 1},
      devhost::PictureLimits{30000, uint64_t{1} << 26}, &layout, &why));
  Image row;
  ASSERT_TRUE(devhost::SideBySide(layer, parts, {}, layout, &row, &why)) << why;
  const int32_t gap = devhost::kTileGap;
  ASSERT_EQ(row.width, 4 * 60 + 5 * gap);
  ASSERT_EQ(row.height, 40 + layout.captionHeight + 2 * gap);
  const int32_t step = 60 + gap;
  EXPECT_EQ(row.at(gap + 1, gap + 1).red, 50);  // the layer, placed
  EXPECT_EQ(row.at(gap + step, gap).red,
            devhost::kMidGrey.red);               // highlight: none there
  EXPECT_EQ(row.at(gap + 2 * step, gap).red, 0);  // the shadow
  EXPECT_EQ(row.at(gap + 3 * step + 59, gap + 39).blue, 3);  // the composite
  // The gaps in the frame's colour, opaque, unlike the checker behind the
  // layer.
  const devhost::FrameColors colors = devhost::FrameColorsFor({});
  for (const auto& at : {std::pair{0, 0}, std::pair{gap + 60, gap + 5},
                         std::pair{row.width - 1, row.height - 1}}) {
    EXPECT_EQ(row.at(at.first, at.second).red, colors.gap.red);
    EXPECT_EQ(row.at(at.first, at.second).alpha, 255);
  }
  // Each tile's band carries ink: its caption.
  for (int32_t i = 0; i < 4; ++i) {
    int32_t inked = 0;
    for (int32_t y = gap + 40; y < gap + 40 + layout.captionHeight; ++y) {
      for (int32_t x = gap + i * step; x < gap + i * step + 60; ++x) {
        inked += row.at(x, y).red != colors.band.red ? 1 : 0;
      }
    }
    EXPECT_GT(inked, 10) << devhost::kSideBySideCaptions[i];
  }
  // Past the limits, refused from the frame alone.
  EXPECT_FALSE(devhost::PlanSideBySide(
      devhost::TileFrame{7612, 22, 6, 6},
      devhost::PictureLimits{30000, uint64_t{1} << 26}, &layout, &why));
  EXPECT_EQ(why.rfind("30488 x ", 0), 0u) << why;
}

}  // namespace
