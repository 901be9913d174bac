// A layer reduced to a ratio of its size, for a reduced render of a
// full-size file (--scale): what a host hands the plug-in for a draft.
#pragma once

#include "devhost/core/dev_host.h"

namespace devhost {

// The layer at N/D of its size (each side rounded up, at least 1 pixel),
// each pixel the average of the layer's pixels whose columns and rows fall
// in it, colours weighted by their alpha (straight alpha in and out),
// rounded to the nearest. N/D is at most 1.
Image ScaleLayer(const Image& layer, Ratio ratio);

}  // namespace devhost
