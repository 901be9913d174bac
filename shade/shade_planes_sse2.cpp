#include <cstdint>

#include "shade/shade_planes.h"

#if defined(__SSE2__)

#include "shade/shade_lanes_128.h"
#include "shade/shade_planes_body.h"

// The shading loop eight windows at a time (shade_planes_body.h).
SHADE_PLANES_FORM(ShadePlanesSse2, Lanes128)

#endif
