// A layer's alpha: whether it has any transparency at all, and an alpha made
// from brightness for a layer that has none (a scan, a logo on black).
// Pixel work only.
#pragma once

#include "devhost/core/dev_host.h"

namespace devhost {

// True when some pixel of the layer is less than opaque. A layer without
// (an RGB or grey PNG, or every alpha 255) is one flat plateau to the
// effect, whose relief then only follows the frame's edge.
bool HasTransparency(const Image& layer);

// Each pixel's alpha made from its brightness, 0 for black to 255 for
// white (Rec. 601 weights, 299 R + 587 G + 114 B in thousandths, rounded
// to the nearest), times the alpha it had (rounded to the nearest); the
// colours are kept.
void AlphaFromLuminance(Image* layer);

}  // namespace devhost
