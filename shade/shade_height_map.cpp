#include "shade/shade_height_map.h"

HostError ShadeHeightMap(double, double, int32_t, const uint16_t*, uint8_t*,
                         uint8_t*, int32_t, int32_t, int32_t, int32_t) {
  return kHostOk;
}
