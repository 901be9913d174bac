#include "devhost/tool/image/alpha_source.h"

#include <algorithm>

namespace devhost {

bool HasTransparency(const Image& layer) {
  return std::any_of(layer.pixels.begin(), layer.pixels.end(),
                     [](const Pixel8& p) { return p.alpha != 255; });
}

void AlphaFromLuminance(Image* layer) {
  for (Pixel8& p : layer->pixels) {
    // At most 1000 * 255: the brightness rounded to a byte.
    const uint32_t luma =
        (299u * p.red + 587u * p.green + 114u * p.blue + 500u) / 1000u;
    // At most 255 * 255, rounded to the nearest (255 is odd: no ties).
    p.alpha = static_cast<uint8_t>((luma * p.alpha + 127u) / 255u);
  }
}

}  // namespace devhost
