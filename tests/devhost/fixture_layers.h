// What devhost's render tests share: the fixture layers by name, the
// checksum of an output, and the golden cases of golden_renders.txt.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/options/effect_options.h"

namespace devhost_test {

// "blobs" (64 x 48, a soft disc and a half-transparent box), "noise"
// (24 x 20, any alpha), "edge" (30 x 20, opaque to its borders), "dot"
// (1 x 1) and "demo" (devhost's demo layer). Colours come from fixed seeds,
// drawn from the raw generator so that every library gives the same bytes.
// An unknown name gives an empty image.
devhost::Image FixtureLayer(const std::string& name);

// FNV-1a 64 of the image's bytes in PNG order: red, green, blue, alpha of
// each pixel, rows top to bottom.
uint64_t Fnv1a64(const devhost::Image& image);
std::string Hex64(uint64_t value);

// The preview from its definition: mid grey, the layer at (x, y), then the
// shadow render, then the highlight render, each laid over the picture so
// far by the straight-alpha 'over' of an opaque picture, top * a + base *
// (1 - a) with a = alpha / 255, worked in doubles and rounded to the
// nearest byte; each pixel on its own.
devhost::Image ReferencePreview(const devhost::Image& layer, int32_t x,
                                int32_t y, const devhost::Image& shadow,
                                const devhost::Image& highlight);

// Equal sizes and every byte of every pixel equal; otherwise how many
// pixels differ, and the first.
::testing::AssertionResult SameImage(const devhost::Image& actual,
                                     const devhost::Image& expected);

struct GoldenCase {
  std::string name;
  std::string layer;
  std::vector<std::string> arguments;  // devhost's effect options
  std::string checksum;                // 16 hex digits
};

// The cases of golden_renders.txt; a malformed line fails the test that
// reads it.
std::vector<GoldenCase> ReadGoldenCases();

// The effect options as devhost's parser receives them, from "--name value"
// pairs. False for anything else.
bool OptionTextOf(const std::vector<std::string>& arguments,
                  devhost::EffectOptionText* text);

// What devhost renders for the arguments, in-process with the plug-in
// linked in: the declared records, the options put on them, one render.
// Empty message on success, else what failed.
struct InProcessRender {
  devhost::RenderResult result;
  std::string problem;
};
InProcessRender RenderInProcess(const devhost::Image& layer,
                                const std::vector<std::string>& arguments);

}  // namespace devhost_test
