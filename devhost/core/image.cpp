// The images devhost owns: the input layer and the output of a render.
#include <algorithm>
#include <stdexcept>

#include "devhost/core/dev_host.h"

namespace devhost {

Image Image::Blank(int32_t width, int32_t height) {
  if (width < 0 || height < 0) {
    throw std::invalid_argument("an image cannot have a negative size");
  }
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * size_t(height), Pixel8{0, 0, 0, 0});
  // A content rectangle holds 16-bit edges; larger images keep the part
  // that fits.
  image.content = {0, 0, static_cast<int16_t>(std::min(height, INT16_MAX)),
                   static_cast<int16_t>(std::min(width, INT16_MAX))};
  return image;
}

LayerImage Image::View() {
  LayerImage view{};
  view.pixels = pixels.empty() ? nullptr : pixels.data();
  view.rowBytes = 4 * width;
  view.width = width;
  view.height = height;
  view.content = content;
  return view;
}

}  // namespace devhost
