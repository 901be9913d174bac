#include "shade/light_vector.h"

#include <cmath>

#include "host/host_types.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Length of the light direction: a unit vector scaled to just under 256, so
// that a truncated cosine level runs from 0 to 255.
constexpr double kLightLength = 255.9;
// 6 x 255: the vertical normal component in the units of the slope terms,
// which are sums of three height differences two pixels apart, over 256.
constexpr double kNormalScale = 1530.0;

}  // namespace

void ComputeLightVector(LightVector* light) {
  // The products are formed in exactly this order (ch before the angle's
  // cosine and sine, z before k); another order moves the last bit and the
  // truncated constants with it.
  const double elevationRadians = light->elevation * kRadiansPerDegree;
  const double cosElevation = std::cos(elevationRadians);
  const double angleRadians = light->angle * kRadiansPerDegree;
  const double horizontal = cosElevation * kLightLength;
  light->lightX = TruncateToInt32(std::cos(angleRadians) * horizontal);
  light->lightY = TruncateToInt32(std::sin(angleRadians) * horizontal);
  const double vertical = std::sin(elevationRadians) * kLightLength;
  if (light->depth == 0) {
    light->normalZSquared = 0;
    light->lightZTerm = 0;
    return;
  }
  const double normalZ = kNormalScale / static_cast<double>(light->depth);
  light->normalZSquared = TruncateToInt32(normalZ * normalZ);
  light->lightZTerm = TruncateToInt32(normalZ * vertical);
}
