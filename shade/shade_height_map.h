// Relief shading: lights a 16-bit height map from one direction and writes
// how much more (highlight) or less (shadow) light each pixel receives than a
// flat surface, as two 8-bit planes.
#pragma once

#include <cstdint>

#include "host/host_types.h"

// Shades a rows x columns block. Plane element (i, j) comes from the 3 x 3
// window of height-map elements whose top-left element is (i, j).
//   angle, elevation: the light's direction and height, degrees.
//   depth: relief depth; 0 shades by the slope's direction alone.
//   heightPitch, planePitch: row steps in bytes.
// Reads height-map elements up to index (rows + 1) x heightPitch / 2 +
// columns + 1; writes only the rows x columns block of each plane.
// Returns 0; rows or columns of 0 or less read and write nothing.
HostError ShadeHeightMap(double angle, double elevation, int32_t depth,
                         const uint16_t* heightMap, uint8_t* highlightPlane,
                         uint8_t* shadowPlane, int32_t rows, int32_t columns,
                         int32_t heightPitch, int32_t planePitch);
