// One tile of a sheet put in its place, with its caption band under it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "devhost/tool/image/sheet_plan.h"

namespace devhost {

// Copies `tile` (the layout's tile size) to tile `index`'s place on
// `sheet` and draws `caption` in the band under it, in the marked colours
// when `marked` (the tile of the defaults). False with *why when the
// caption cannot be drawn.
bool PlaceCaptionedTile(const SheetLayout& layout, size_t index,
                        const Image& tile, std::string_view caption,
                        bool marked, const FrameColors& colors, Image* sheet,
                        std::string* why);

}  // namespace devhost
