// A layer as an artist might bevel it: a few soft-edged shapes (a disc, a
// rounded panel, a ring and a row of bars like a line of lettering) covering
// about a third of the layer, in a colour that does not matter.
#pragma once

#include <cstdint>

#include "devhost/core/dev_host.h"

namespace bench {

// width x height, alpha 255 inside the shapes, a one-pixel ramp across their
// edges, 0 elsewhere. Made once per size and kept for the whole run.
const devhost::Image& Silhouette(int32_t width, int32_t height);

// Share of the layer's alpha, 0 to 1 (covered pixels weighted by alpha).
double Coverage(const devhost::Image& layer);

}  // namespace bench
