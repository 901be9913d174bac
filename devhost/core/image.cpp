// The images devhost owns: the input layer and the output of a render.
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

Image Image::Blank(int32_t width, int32_t height) {
  Image image;
  image.Reset(width, height);
  return image;
}

void Image::Reset(int32_t newWidth, int32_t newHeight) {
  if (newWidth < 0 || newHeight < 0) {
    throw std::invalid_argument("an image cannot have a negative size");
  }
  const size_t count = size_t(newWidth) * size_t(newHeight);
  if (count > pixels.capacity()) {
    pixels = std::vector<Pixel8>{};  // the old memory goes first
  }
  // Within the capacity, assign() keeps the memory the vector holds.
  pixels.assign(count, Pixel8{0, 0, 0, 0});
  width = newWidth;
  height = newHeight;
  // A content rectangle holds 16-bit edges; larger images keep the part
  // that fits.
  content = {0, 0, static_cast<int16_t>(std::min(newHeight, INT16_MAX)),
             static_cast<int16_t>(std::min(newWidth, INT16_MAX))};
}

void Image::Resize(int32_t newWidth, int32_t newHeight) {
  if (newWidth < 0 || newHeight < 0) {
    throw std::invalid_argument("an image cannot have a negative size");
  }
  const size_t count = size_t(newWidth) * size_t(newHeight);
  if (count > pixels.capacity()) {
    pixels = std::vector<Pixel8>{};  // the old memory goes first
  }
  pixels.resize(count);  // only pixels past the old size are written
  width = newWidth;
  height = newHeight;
  content = {0, 0, static_cast<int16_t>(std::min(newHeight, INT16_MAX)),
             static_cast<int16_t>(std::min(newWidth, INT16_MAX))};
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
