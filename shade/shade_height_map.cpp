/*
 * Turns the light's angles and depth into whole-number constants once per call, then shades the
 * block with them, so no trigonometry runs per pixel.
 */
#include "shade/shade_height_map.h"

#include "shade/light_vector.h"
#include "shade/shade_planes.h"

HostError ShadeHeightMap(double angle, double elevation, int32_t depth,
                         const uint16_t* heightMap, uint8_t* highlightPlane,
                         uint8_t* shadowPlane, int32_t rows, int32_t columns,
                         int32_t heightPitch, int32_t planePitch) {
  LightVector light{};
  light.angle = angle;
  light.elevation = elevation;
  light.depth = depth;
  ComputeLightVector(&light);
  // lightZTerm goes before lightX here; all four constants are int32_t, so a swapped pair would
  // still compile.
  ShadePlanes(heightMap, highlightPlane, shadowPlane, rows, columns,
              heightPitch, planePitch, light.lightZTerm, light.lightX,
              light.lightY, light.normalZSquared);
  return kHostOk;
}
