// A layer as an artist might bevel it: rows of soft-edged shapes (discs,
// rounded panels, rings and upright bars like lettering) over about 35 % of
// the layer. The shapes keep their size in pixels at every layer size, so
// the share of sloped windows after a blur is alike at every size: about 10 %
// of the 3 x 3 windows after Blur 5 and about 35 % after Blur 20.
#pragma once

#include <cstdint>

#include "devhost/core/dev_host.h"

namespace bench {

// width x height, alpha 255 inside the shapes, a one-pixel ramp across their
// edges, 0 elsewhere. Made once per size and kept for the whole run.
const devhost::Image& Silhouette(int32_t width, int32_t height);

// Share of the layer's pixels whose alpha is not 0.
double Coverage(const devhost::Image& layer);

}  // namespace bench
