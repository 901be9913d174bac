/*
 * Plans a sheet in whole pixels, then answers where tiles go and how the frame around them looks.
 * PlanSheet has to succeed first, as TileAt and FrameImage rely on the sizes it stores. Sums are
 * made in 64 bits and narrowed once they are known to fit the limits.
 */
#include "devhost/tool/image/sheet_plan.h"

#include <algorithm>

namespace devhost {

bool PlanSheet(const std::vector<TileFrame>& frames, size_t columns,
               int32_t gap, bool captions, const PictureLimits& limits,
               SheetLayout* layout, std::string* why) {
  if (frames.empty() || columns == 0) {
    *why = "a sheet needs at least one tile";
    return false;
  }
  SheetLayout result;
  result.count = frames.size();
  // Fewer tiles than columns shrink the row, so no column is empty. Rows round up: 7 tiles in 4
  // columns give (7 + 3) / 4 = 2.
  result.columns = std::min(columns, frames.size());
  result.rows = (frames.size() + result.columns - 1) / result.columns;
  result.gap = gap;
  int32_t beyondX = 0;
  int32_t beyondY = 0;
  // The space before and after the layer's origin is maximised separately, so a tile can be larger
  // than any frame. Widths 120 and 130 with origins 10 and 30 give originX 30, beyondX 110 and a
  // tile 140 wide.
  for (const TileFrame& frame : frames) {
    result.originX = std::max(result.originX, frame.layerX);
    result.originY = std::max(result.originY, frame.layerY);
    beyondX = std::max(beyondX, frame.width - frame.layerX);
    beyondY = std::max(beyondY, frame.height - frame.layerY);
  }
  // Each term is at most a side of 30000 or so (frame setup's outputs are
  // checked on their own first), so the sums stay far inside 64 bits.
  const int64_t tileWidth = int64_t(result.originX) + beyondX;
  const int64_t tileHeight = int64_t(result.originY) + beyondY;
  const int64_t captionHeight = captions ? CaptionBandHeight(tileHeight) : 0;
  const int64_t width = int64_t(result.columns) * (tileWidth + gap) + gap;
  const int64_t height =
      int64_t(result.rows) * (tileHeight + captionHeight + gap) + gap;
  // The sides are tested first, so the product is taken only of two values that fit 32 bits and
  // cannot overflow 64.
  if (width > limits.side || height > limits.side ||
      uint64_t(width) * uint64_t(height) > limits.pixels) {
    *why = std::to_string(width) + " x " + std::to_string(height) +
           " pixels (" + std::to_string(result.rows) + " x " +
           std::to_string(result.columns) + " tiles of " +
           std::to_string(tileWidth) + " x " + std::to_string(tileHeight) +
           "), more than devhost writes (" + std::to_string(limits.side) +
           " a side, " + std::to_string(limits.pixels) + " pixels)";
    return false;
  }
  // The limit is itself an int32_t, so these casts lose nothing. `top` stays 0 and is not part of
  // the height; *layout is written only on success.
  result.tileWidth = int32_t(tileWidth);
  result.tileHeight = int32_t(tileHeight);
  result.captionHeight = int32_t(captionHeight);
  result.width = int32_t(width);
  result.height = int32_t(height);
  *layout = result;
  return true;
}

int32_t CaptionBandHeight(int64_t tileHeight) {
  // A tile 240 high gets 20 rows, one of 100 gets 16 and one of 1200 gets 64.
  return int32_t(std::clamp<int64_t>(tileHeight / 12, 16, 64));
}

TilePlace TileAt(const SheetLayout& layout, size_t index) {
  // Needs a nonzero column count. With 4 columns, index 5 is row 1, column 1; 140-pixel tiles and
  // a gap of 8 put its x at 8 + 148 = 156.
  const size_t row = index / layout.columns;
  const size_t column = index % layout.columns;
  TilePlace place;
  place.x = layout.gap + int32_t(column) * (layout.tileWidth + layout.gap);
  place.y =
      layout.top + layout.gap +
      int32_t(row) * (layout.tileHeight + layout.captionHeight + layout.gap);
  return place;
}

FrameColors FrameColorsFor(const Background& background) {
  // A colour background's brightness (Rec. 601 weights, in thousandths).
  bool darkBackground = false;
  if (background.kind == Background::kColor) {
    const Pixel8 c = background.color;
    // The weights add up to 1000, so a grey of 127 is dark while 128, the mid grey, counts as
    // light and gets the dark frame.
    darkBackground = 299 * c.red + 587 * c.green + 114 * c.blue < 128 * 1000;
  }
  FrameColors colors;
  colors.gap =
      darkBackground ? Pixel8{255, 192, 192, 192} : Pixel8{255, 64, 64, 64};
  colors.band = colors.gap;
  colors.ink =
      darkBackground ? Pixel8{255, 0, 0, 0} : Pixel8{255, 255, 255, 255};
  colors.markedBand = Pixel8{255, 32, 96, 192};
  colors.markedInk = Pixel8{255, 255, 255, 255};
  return colors;
}

Image FrameImage(const SheetLayout& layout, const FrameColors& colors) {
  Image sheet = Image::Blank(layout.width, layout.height);
  // Places left over in a partly filled last row keep this colour.
  std::fill(sheet.pixels.begin(), sheet.pixels.end(), colors.gap);
  return sheet;
}

}  // namespace devhost
