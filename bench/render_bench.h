// The render command through the entry point, with devhost's services: the
// host's fill and copy, the four job buffers from host handles, the blur, the
// shading and the layer write. The output is the size frame setup asks for.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

namespace bench {

// The output size frame setup asks for with this layer and blur; false when
// the plug-in's setup fails.
bool RenderOutputSize(int32_t width, int32_t height, int32_t blurRadius,
                      int32_t* outputWidth, int32_t* outputHeight);

// Renders the width x height benchmark layer with this Blur, once a round.
void RenderCommand(benchmark::State& state, int32_t width, int32_t height,
                   int32_t blur);

// The same render, each round timed right after `other` (the floor's passes)
// is timed: both see the machine as it is at that moment, so their ratio
// holds still while the memory bandwidth a shared machine leaves drifts.
// Counters: the medians of the rounds' render and other times (ms) and of
// their ratios.
void RenderBesideOther(benchmark::State& state, int32_t width, int32_t height,
                       int32_t blur, const std::function<void()>& other);

}  // namespace bench
