/*
 * Stacks a picture from the bottom up by blending onto one image in place. ComposeBevel,
 * ComposeBevelInto, ComposeBevelAt and ComposePreview all end in Compose, and differ in who owns
 * the picture, how large it is and where the renders land in it. Of the settings, the stacking
 * uses the modes, opacities and background; the two colours are not applied here, so the renders
 * have to arrive already coloured.
 */
#include "devhost/tool/image/composite.h"

namespace devhost {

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

namespace {

void DrawBackground(int32_t width, int32_t height, const Background& background,
                    Image* image) {
  image->Reset(width, height);
  if (background.kind == Background::kNone) {
    return;
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Squares are counted from the picture's corner: pixel (0, 0) is dark, (8, 0) gives 1 + 0
      // and is light, (8, 8) gives 1 + 1 and is dark again.
      const bool dark = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
      image->at(x, y) = background.kind == Background::kColor ? background.color
                        : dark                                ? kCheckerDark
                                                              : kCheckerLight;
    }
  }
}

void Compose(const Image& layer, int32_t layerX, int32_t layerY,
             const Image& highlight, const Image& shadow, int32_t rendersX,
             int32_t rendersY, int32_t width, int32_t height,
             const CompositeSettings& settings, Image* picture) {
  // This resets the picture before any input is read, so `picture` must not be one of the input
  // images. The highlight goes on last and so lies over the shadow where both have ink.
  DrawBackground(width, height, settings.background, picture);
  BlendOver(layer, layerX, layerY, BlendMode::kNormal, 100, picture);
  BlendOver(shadow, rendersX, rendersY, settings.shadowMode,
            settings.shadowOpacity, picture);
  BlendOver(highlight, rendersX, rendersY, settings.highlightMode,
            settings.highlightOpacity, picture);
}

}  // namespace

Image BackgroundImage(int32_t width, int32_t height,
                      const Background& background) {
  Image image;
  DrawBackground(width, height, background, &image);
  return image;
}

Image ComposeBevel(const Image& layer, int32_t layerX, int32_t layerY,
                   const Image& highlight, const Image& shadow,
                   const CompositeSettings& settings) {
  Image picture;
  ComposeBevelInto(layer, layerX, layerY, highlight, shadow, settings,
                   &picture);
  return picture;
}

void ComposeBevelInto(const Image& layer, int32_t layerX, int32_t layerY,
                      const Image& highlight, const Image& shadow,
                      const CompositeSettings& settings, Image* picture) {
  // The shadow's size sets the picture's; a larger highlight would be clipped to it.
  Compose(layer, layerX, layerY, highlight, shadow, 0, 0, shadow.width,
          shadow.height, settings, picture);
}

Image ComposeBevelAt(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& highlight, const Image& shadow,
                     int32_t rendersX, int32_t rendersY, int32_t width,
                     int32_t height, const CompositeSettings& settings) {
  Image picture;
  // The layer's position counts from the picture's corner, not the renders': a layer at (5, 5) in
  // renders placed at (10, 10) is passed as (15, 15).
  Compose(layer, layerX, layerY, highlight, shadow, rendersX, rendersY, width,
          height, settings, &picture);
  return picture;
}

// Takes the shadow before the highlight, the reverse of ComposeBevel; both are Images, so the
// compiler cannot catch a swap.
Image ComposePreview(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& shadow, const Image& highlight) {
  return ComposeBevel(layer, layerX, layerY, highlight, shadow,
                      PreviewComposite());
}

}  // namespace devhost
