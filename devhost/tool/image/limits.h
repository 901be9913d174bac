// The largest pictures devhost makes or takes.
#pragma once

#include <cstdint>

namespace devhost {

// The host's limit on a side of any image it renders.
constexpr int32_t kLargestLayerSide = 30000;
// devhost renders outputs of at most 2^26 pixels, and an output is larger
// than its layer; a layer above that is refused before it is decoded.
constexpr uint64_t kLargestLayerPixels = uint64_t{1} << 26;

}  // namespace devhost
