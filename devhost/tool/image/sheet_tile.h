// Tiles of a sheet put in their places, each with its caption band under
// it; and the composite's side-by-side row, a sheet of one row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "devhost/tool/image/sheet_plan.h"
#include "devhost/tool/image/tiles.h"

namespace devhost {

// Copies `tile` (the layout's tile size) to tile `index`'s place on
// `sheet` and draws `caption` in the band under it, in the marked colours
// when `marked` (the tile of the defaults). False with *why when the
// caption cannot be drawn.
bool PlaceCaptionedTile(const SheetLayout& layout, size_t index,
                        const Image& tile, std::string_view caption,
                        bool marked, const FrameColors& colors, Image* sheet,
                        std::string* why);

// The captions of the side-by-side row's four tiles, in order.
extern const char* const kSideBySideCaptions[4];

// The side-by-side row's layout for a composite of frame setup's `frame`:
// four tiles of its size in one row, captioned. False with *why when the
// row would be larger than `limits`.
bool PlanSideBySide(const TileFrame& frame, const PictureLimits& limits,
                    SheetLayout* layout, std::string* why);

// The row itself: the layer over the background, the highlight alone and
// the shadow alone over mid grey, and the composite, each captioned, on a
// frame of the background's FrameColorsFor. False with *why when a caption
// cannot be drawn.
bool SideBySide(const Image& layer, const CompositeParts& parts,
                const CompositeSettings& settings, const SheetLayout& layout,
                Image* row, std::string* why);

}  // namespace devhost
