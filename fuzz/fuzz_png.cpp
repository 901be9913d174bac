// devhost's PNG reading on any byte string: either a layer whose pixels
// match its size, or a clean refusal with a reason. The fuzzer's memory
// limits (see the Makefile) hold it to a cap; the pixel limit here is lower
// than devhost's so that a case takes milliseconds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devhost/tool/io/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLargestPixels = uint64_t{1} << 20;
  std::vector<unsigned char> bytes(data, data + size);
  devhost::PngSource source;
  devhost::Image layer;
  std::string why;
  if (!devhost::OpenPngBytes(std::move(bytes), kLargestPixels, &source, &why) ||
      !devhost::DecodePng(source, &layer, &why)) {
    if (why.empty()) {
      std::fprintf(stderr, "fuzz_png: refused without a reason\n");
      std::abort();
    }
    return 0;
  }
  if (layer.width <= 0 || layer.height <= 0 ||
      uint64_t(layer.width) * uint64_t(layer.height) > kLargestPixels ||
      layer.pixels.size() != size_t(layer.width) * size_t(layer.height) ||
      uint32_t(layer.width) != source.width ||
      uint32_t(layer.height) != source.height) {
    std::fprintf(stderr, "fuzz_png: a layer that does not match its size\n");
    std::abort();
  }
  return 0;
}
