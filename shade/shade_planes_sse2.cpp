#include <cstdint>

#include "shade/shade_planes.h"

#if defined(__SSE2__)

#include "shade/shade_lanes_128.h"
#include "shade/shade_planes_body.h"

void ShadePlanesSse2(const uint16_t* heightMap, uint8_t* highlightPlane,
                     uint8_t* shadowPlane, int32_t rows, int32_t columns,
                     int32_t heightPitch, int32_t planePitch,
                     int32_t lightZTerm, int32_t lightX, int32_t lightY,
                     int32_t normalZSquared) {
  ShadePlanesInLanes<Lanes128>(heightMap, highlightPlane, shadowPlane, rows,
                               columns, heightPitch, planePitch, lightZTerm,
                               lightX, lightY, normalZSquared);
}

#endif
