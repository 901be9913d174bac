// Where everything on a sheet goes, worked out before anything is rendered:
// a grid of tiles, each a composite with a caption band under it, on a
// frame whose gaps are drawn in a colour of their own. The side-by-side row
// is a sheet of one row. Arithmetic and pixel work only: no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/image/composite.h"

namespace devhost {

// What frame setup gives one tile before it is rendered: the output's size
// and where the layer lies in it.
struct TileFrame {
  int32_t width = 0;
  int32_t height = 0;
  int32_t layerX = 0;
  int32_t layerY = 0;
};

// The largest picture devhost writes.
struct PictureLimits {
  int32_t side = 0;     // on either side
  uint64_t pixels = 0;  // in all
};

struct SheetLayout {
  size_t count = 0;  // tiles
  size_t rows = 0;
  size_t columns = 0;
  // Every tile holds the layer at one place: as far in as the furthest
  // origin, with room for the widest relief past it.
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t tileWidth = 0;
  int32_t tileHeight = 0;
  int32_t captionHeight = 0;  // the band under each tile; 0 for none
  int32_t gap = 0;            // between tiles and round the edge
  int32_t top = 0;    // rows of a title band (and its gap) above the tiles
  int32_t width = 0;  // the sheet
  int32_t height = 0;
};

// The layout of frames.size() tiles in rows of `columns` (the last row may
// be partly filled), `gap` pixels apart and from the edges, each with a
// caption band when `captions` is set. False with *why when the sheet
// would be larger than `limits` ("W x H pixels (R x C tiles of w x h),
// more than devhost writes (...)", for the caller to name the picture), or
// when there are no tiles or columns.
bool PlanSheet(const std::vector<TileFrame>& frames, size_t columns,
               int32_t gap, bool captions, const PictureLimits& limits,
               SheetLayout* layout, std::string* why);

// The caption band's height under a tile `tileHeight` pixels tall: about a
// twelfth of it, at least 16 and at most 64 pixels.
int32_t CaptionBandHeight(int64_t tileHeight);

// The top-left corner of tile `index`'s picture (row by row, left to
// right); its caption band lies right under it.
struct TilePlace {
  int32_t x = 0;
  int32_t y = 0;
};
TilePlace TileAt(const SheetLayout& layout, size_t index);

// The colours of a sheet's frame: the gaps and the caption bands, the ink
// of the captions, and the band that marks the tile of the defaults. The
// frame differs from the background: dark grey round light backgrounds
// (and the checker and none), light grey round dark ones.
struct FrameColors {
  Pixel8 gap;
  Pixel8 band;
  Pixel8 ink;
  Pixel8 markedBand;
  Pixel8 markedInk;
};
FrameColors FrameColorsFor(const Background& background);

// A blank sheet of the layout's size in the frame's gap colour.
Image FrameImage(const SheetLayout& layout, const FrameColors& colors);

}  // namespace devhost
