// The finished bevel as an artist stacks it: the plug-in's two renders
// (highlight and shadow) laid over the layer, where the relief lands, over
// a background (blend.h gives the arithmetic). The preview is the same
// stack with its own preset.
#pragma once

#include <cstdint>

#include "devhost/core/dev_host.h"
#include "devhost/tool/image/blend.h"

namespace devhost {

struct Background {
  enum Kind { kChecker, kColor, kNone } kind = kChecker;
  Pixel8 color{255, 255, 255, 255};  // for kColor, opaque
};

// How the two renders are coloured and laid over; the defaults are the
// composite command's.
struct CompositeSettings {
  Pixel8 highlightColor{255, 255, 255, 255};
  Pixel8 shadowColor{255, 0, 0, 0};
  BlendMode highlightMode = BlendMode::kScreen;
  BlendMode shadowMode = BlendMode::kMultiply;
  int32_t highlightOpacity = 75;  // percent, 0 to 100
  int32_t shadowOpacity = 75;
  Background background;
};

// The checker's squares: this many pixels a side, light grey and white.
constexpr int32_t kCheckerSquare = 8;
constexpr Pixel8 kCheckerDark{255, 204, 204, 204};
constexpr Pixel8 kCheckerLight{255, 255, 255, 255};
// The one neutral grey: behind the preview, and behind each side on its own
// in the side-by-side row.
constexpr Pixel8 kMidGrey{255, 128, 128, 128};

// The preview's preset: the highlight in white and the shadow in black,
// both laid on as they are (normal, 100 %), over mid grey.
CompositeSettings PreviewComposite();

// A picture of the background alone.
Image BackgroundImage(int32_t width, int32_t height,
                      const Background& background);

// The composite of the two renders (each the size frame setup asked for)
// with the layer at (layerX, layerY): the background, the layer, the shadow
// and then the highlight.
Image ComposeBevel(const Image& layer, int32_t layerX, int32_t layerY,
                   const Image& highlight, const Image& shadow,
                   const CompositeSettings& settings);

// The same into *picture, whose memory is used again when it holds enough
// (a batch worker's from frame to frame).
void ComposeBevelInto(const Image& layer, int32_t layerX, int32_t layerY,
                      const Image& highlight, const Image& shadow,
                      const CompositeSettings& settings, Image* picture);

// The same on a picture of width x height, the renders' pixel (0, 0) at
// (rendersX, rendersY) in it (a sheet's tile, larger than the renders).
Image ComposeBevelAt(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& highlight, const Image& shadow,
                     int32_t rendersX, int32_t rendersY, int32_t width,
                     int32_t height, const CompositeSettings& settings);

// The preview: ComposeBevel with PreviewComposite, the renders being the
// shadow side in black and the highlight side in white.
Image ComposePreview(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& shadow, const Image& highlight);

}  // namespace devhost
