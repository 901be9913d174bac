// The light of one shading run as four whole-number constants: its two
// horizontal components, the squared vertical component of a surface normal,
// and the vertical term of the dot product between normal and light.
#pragma once

#include <cstdint>

// One per call of ShadeHeightMap, a local of that call. The caller sets the
// three inputs; ComputeLightVector fills the four constants.
struct LightVector {
  int32_t lightX;          // trunc(cos a x (cos e x 255.9)), -255 to 255
  int32_t lightY;          // trunc(sin a x (cos e x 255.9)), -255 to 255
  int32_t normalZSquared;  // trunc(k x k), k = 1530 / depth; 0 for depth 0
  int32_t lightZTerm;      // trunc(k x (sin e x 255.9)); 0 for depth 0
  double angle;            // a: light direction, degrees; 0 towards
                           // increasing columns, 90 towards row 0
  double elevation;        // e: light height above the image plane, degrees
  int32_t depth;           // relief depth; 0 shades by slope direction alone
};

// Fills lightX, lightY, normalZSquared and lightZTerm, in that order, from
// angle, elevation and depth; reads and writes nothing else. Depth 0 gives
// normalZSquared = lightZTerm = 0 without dividing by it.
void ComputeLightVector(LightVector* light);
