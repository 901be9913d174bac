#include "blur/blur_height_map.h"

thread_local int32_t* SumScratchRow = nullptr;

HostError BlurHeightMap(Fixed, const Rect16*, const Rect16*, const uint8_t*,
                        int32_t, uint16_t*, int32_t, uint16_t*, int32_t) {
  return kHostOk;
}
