// The AVX2 form of the shading loop: the same contract and the same bytes as
// ShadePlanesPlain (shade_planes.h). Its code uses 256-bit instructions, so
// it may run only where CpuSupportsAvx2() (render/cpu_support.h) is true; a
// build whose compiler cannot target AVX2 makes it the plain loop.
#pragma once

#include <cstdint>

void ShadePlanesAvx2(const uint16_t* heightMap, uint8_t* highlightPlane,
                     uint8_t* shadowPlane, int32_t rows, int32_t columns,
                     int32_t heightPitch, int32_t planePitch,
                     int32_t lightZTerm, int32_t lightX, int32_t lightY,
                     int32_t normalZSquared);
