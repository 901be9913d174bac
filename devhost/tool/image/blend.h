// One 8-bit picture laid over another with a blend mode.
//
// Everything here is 8-bit straight alpha. One pixel of colour Cs with alpha
// as (0 to 255, already scaled by the opacity) goes over a pixel Cb with
// alpha ab as the usual source-over with a blend mode B:
//
//   alpha  ao = as + ab (1 - as)
//   colour Co = (as (1 - ab) Cs + as ab B(Cb, Cs) + (1 - as) ab Cb) / ao
//
// worked in whole numbers scaled by 255, each division rounded to the
// nearest; B is Cs for normal, Cs Cb for multiply and Cs + Cb - Cs Cb for
// screen (Cs Cb rounded to whole bytes first). A pixel with ao = 0 is 0.
#pragma once

#include <cstdint>

#include "devhost/core/dev_host.h"

namespace devhost {

enum class BlendMode { kNormal, kScreen, kMultiply };

// `top` over `base` as above, top's alpha taken as it is.
Pixel8 BlendPixel(Pixel8 top, Pixel8 base, BlendMode mode);

// Every pixel of `top`, its alpha scaled by `opacity` percent (rounded to
// the nearest), blended over `base` with top's pixel (0, 0) at base's
// (x, y); what falls outside base is dropped.
void BlendOver(const Image& top, int32_t x, int32_t y, BlendMode mode,
               int32_t opacity, Image* base);

}  // namespace devhost
