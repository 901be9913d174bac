// The demo's layer, made in code so that the demo needs no file: a disc, a
// rounded rectangle and a ring in opaque colours above a word of thick
// strokes, on a transparent ground, with soft (antialiased) edges.
#pragma once

#include <cstdint>

#include "devhost/core/dev_host.h"

namespace devhost {

constexpr int32_t kDemoLayerWidth = 480;
constexpr int32_t kDemoLayerHeight = 270;

Image MakeDemoLayer();

}  // namespace devhost
