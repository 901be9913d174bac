// The shading loop: every 3 x 3 window of a 16-bit height map against one
// light, into an 8-bit highlight plane and an 8-bit shadow plane.
#pragma once

#include <cstdint>

// Shades the rows x columns block. Plane element (i, j) comes from the window
// of height-map rows i to i + 2 and columns j to j + 2; the window is located
// through the pitch alone, so a window past the end of a row continues at the
// start of the next one.
//   heightPitch, planePitch: row steps in bytes (heightPitch even).
//   lightZTerm, lightX, lightY, normalZSquared: a LightVector's constants.
// Reads height-map indices up to (rows + 1) x heightPitch / 2 + columns + 1;
// writes plane indices up to (rows - 1) x planePitch + columns - 1 and nothing
// outside the block. rows or columns of 0 or less read and write nothing.
// Per element: highlight = clamp(2s - 254), shadow = clamp(2(128 - s)), with
// s the truncated shading level; 0 and 0 for a flat window, 0 and 255 for one
// turned away from the light.
//
// ShadePlanesPlain is the plain loop, the reference the tests and benchmarks
// compare with; ShadePlanesSse2, declared where the build targets SSE2, takes
// eight windows at a time. ShadePlanes is the SSE2 form where there is one
// and the plain loop otherwise. All give the same bytes.
void ShadePlanes(const uint16_t* heightMap, uint8_t* highlightPlane,
                 uint8_t* shadowPlane, int32_t rows, int32_t columns,
                 int32_t heightPitch, int32_t planePitch, int32_t lightZTerm,
                 int32_t lightX, int32_t lightY, int32_t normalZSquared);
void ShadePlanesPlain(const uint16_t* heightMap, uint8_t* highlightPlane,
                      uint8_t* shadowPlane, int32_t rows, int32_t columns,
                      int32_t heightPitch, int32_t planePitch,
                      int32_t lightZTerm, int32_t lightX, int32_t lightY,
                      int32_t normalZSquared);
#if defined(__SSE2__)
void ShadePlanesSse2(const uint16_t* heightMap, uint8_t* highlightPlane,
                     uint8_t* shadowPlane, int32_t rows, int32_t columns,
                     int32_t heightPitch, int32_t planePitch,
                     int32_t lightZTerm, int32_t lightX, int32_t lightY,
                     int32_t normalZSquared);
#endif

// The forms as the job holds them.
using ShadePlanesForm = void (*)(const uint16_t* heightMap,
                                 uint8_t* highlightPlane, uint8_t* shadowPlane,
                                 int32_t rows, int32_t columns,
                                 int32_t heightPitch, int32_t planePitch,
                                 int32_t lightZTerm, int32_t lightX,
                                 int32_t lightY, int32_t normalZSquared);
