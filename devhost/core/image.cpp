// The images devhost owns: the input layer and the output of a render.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "devhost/core/dev_host.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace devhost {
namespace {

// Fresh memory of a large image, offered to the kernel for 2 MiB pages: the
// heaps of a batch's worker threads would otherwise be faulted in (and
// zeroed) 4 KiB at a time, some 24,000 faults for each 4K frame, which
// eight workers take in turn at their first frames. The offer may be
// refused; nothing depends on it.
void OfferLargePages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kPage = uintptr_t{2} << 20;
  if (bytes < 2 * kPage) {
    return;
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t from = (start + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = (start + bytes) & ~(kPage - 1);
  if (to > from) {
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace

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
    // Fresh memory, offered for large pages before anything touches it.
    std::vector<Pixel8> fresh;
    pixels = std::vector<Pixel8>{};  // the old memory goes first
    fresh.reserve(count);
    OfferLargePages(fresh.data(), count * sizeof(Pixel8));
    pixels = std::move(fresh);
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
