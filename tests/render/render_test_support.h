// What the render tests share: small layers, the step between devhost's
// images and the reference's pictures, and an element-by-element comparison
// that names the pixels that differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "devhost/core/dev_host.h"
#include "tests/render/bevel_reference.h"

namespace render_test {

using bevel_reference::Picture;

// Layers, each with colour bytes from a fixed seed so that a misplaced or
// lost pixel shows.
Picture Disc(int32_t size, double radius);  // soft-edged, centred
Picture Square(int32_t size);               // fully opaque
Picture Line(int32_t length);               // one pixel high, opaque
Picture Dot();                              // one opaque pixel
Picture Noise(int32_t width, int32_t height, uint32_t seed);  // any alpha
// Clear, then ripples of the given period (one line of alpha `amplitude` in
// each period, clear between) across the middle third, then alpha `after`:
// along the rows (stripes in columns) or, `down`, along the columns. The
// ripples' phase moves by one every four lines, so that where they end falls
// at every offset. A tent of radius `period` smooths the ripples away and
// leaves small steps where they end, after long flat runs.
Picture Ripples(int32_t width, int32_t height, int32_t period,
                uint8_t amplitude, uint8_t after, bool down);

devhost::Image ImageOf(const Picture& picture);
Picture PictureOf(const devhost::Image& image);

// The request for a layer whose content rectangle is the whole layer.
devhost::RenderRequest RequestFor(const Picture& layer,
                                  const devhost::ParamValues& values);

// The output after the host's fill and copy, as the reference places the
// layer for this request and its result (output size and frame origin, or
// the request's overrides).
Picture PlacedFor(const devhost::RenderRequest& request,
                  const devhost::RenderResult& result);

// Equal size and every byte of every pixel equal; otherwise says how many
// pixels differ and lists the first few.
::testing::AssertionResult SamePicture(const Picture& actual,
                                       const Picture& expected);

}  // namespace render_test
