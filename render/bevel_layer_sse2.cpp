/*
 * Forwards both whole-image entries to the plain loops, passing arguments and return codes through
 * unchanged.
 */
#include "render/bevel_job.h"

HostError ExtractAlphaMap(const LayerImage* image, uint8_t* alphaMap) {
  return ExtractAlphaMapPlain(image, alphaMap);
}

HostError WriteBevelLayer(const uint8_t* plane, const Pixel8* color,
                          LayerImage* output) {
  return WriteBevelLayerPlain(plane, color, output);
}
