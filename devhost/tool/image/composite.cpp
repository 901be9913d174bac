/*
 * Builds the finished picture from the bottom up: background, layer, shadow, highlight.
 * ComposeBevelAt does the stacking for the other compose functions, which only choose the
 * picture's size, the offsets or the preset.
 */
#include "devhost/tool/image/composite.h"

namespace devhost {

// Sets each field itself, so a change to the defaults in CompositeSettings does not reach the
// preview.
CompositeSettings PreviewComposite() {
  CompositeSettings preview;
  preview.highlightColor = Pixel8{255, 255, 255, 255};
  preview.shadowColor = Pixel8{255, 0, 0, 0};
  preview.highlightMode = BlendMode::kNormal;
  preview.shadowMode = BlendMode::kNormal;
  preview.highlightOpacity = 100;
  preview.shadowOpacity = 100;
  preview.background = Background{Background::kColor, kMidGrey};
  return preview;
}

Image BackgroundImage(int32_t width, int32_t height,
                      const Background& background) {
  Image image = Image::Blank(width, height);
  if (background.kind == Background::kNone) {
    return image;
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Whole squares are counted across and down, and an even sum is dark: (0, 0) gives 0, dark;
      // (9, 3) gives 1 + 0, light; (9, 8) gives 1 + 1, dark.
      const bool dark = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
      image.at(x, y) = background.kind == Background::kColor ? background.color
                       : dark                                ? kCheckerDark
                                                             : kCheckerLight;
    }
  }
  return image;
}

Image ComposeBevel(const Image& layer, int32_t layerX, int32_t layerY,
                   const Image& highlight, const Image& shadow,
                   const CompositeSettings& settings) {
  // The picture takes the shadow's size, so a larger highlight would be cut to it.
  return ComposeBevelAt(layer, layerX, layerY, highlight, shadow, 0, 0,
                        shadow.width, shadow.height, settings);
}

// The layer's position is counted from the picture's corner, not from the renders', so a caller
// that shifts the renders must shift the layer by the same amount.
Image ComposeBevelAt(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& highlight, const Image& shadow,
                     int32_t rendersX, int32_t rendersY, int32_t width,
                     int32_t height, const CompositeSettings& settings) {
  Image picture = BackgroundImage(width, height, settings.background);
  BlendOver(layer, layerX, layerY, BlendMode::kNormal, 100, &picture);
  BlendOver(shadow, rendersX, rendersY, settings.shadowMode,
            settings.shadowOpacity, &picture);
  BlendOver(highlight, rendersX, rendersY, settings.highlightMode,
            settings.highlightOpacity, &picture);
  return picture;
}

// Shadow comes before highlight here, the reverse of ComposeBevel; both are Images, so the
// compiler does not catch a swap.
Image ComposePreview(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& shadow, const Image& highlight) {
  return ComposeBevel(layer, layerX, layerY, highlight, shadow,
                      PreviewComposite());
}

}  // namespace devhost
