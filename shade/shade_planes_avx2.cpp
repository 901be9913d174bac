// The shading loop sixteen windows at a time: the body of
// shade_planes_body.h over 256-bit lanes. This file alone is compiled for
// AVX2; everything in it but the form has internal linkage.
#include "shade/shade_planes_avx2.h"

#include <cstdint>

#include "shade/shade_planes.h"

#if defined(__AVX2__)

#include "shade/shade_lanes_256.h"
#include "shade/shade_planes_body.h"

SHADE_PLANES_FORM(ShadePlanesAvx2, Lanes256)

#else  // no AVX2 target: the plain loop

void ShadePlanesAvx2(const uint16_t* heightMap, uint8_t* highlightPlane,
                     uint8_t* shadowPlane, int32_t rows, int32_t columns,
                     int32_t heightPitch, int32_t planePitch,
                     int32_t lightZTerm, int32_t lightX, int32_t lightY,
                     int32_t normalZSquared) {
  ShadePlanesPlain(heightMap, highlightPlane, shadowPlane, rows, columns,
                   heightPitch, planePitch, lightZTerm, lightX, lightY,
                   normalZSquared);
}

#endif
