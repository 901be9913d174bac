// The height-map blur: a separable tent of radius 2 to 50 that turns an 8-bit
// alpha map into a 16-bit height map holding 256 times the tent-averaged
// alpha (0 to 65280), rows first, then columns.
#pragma once

#include <cstdint>

#include "host/host_types.h"

// The radius the blur takes for an amount: rounded up to whole elements,
// limited to 2..50.
int32_t BlurRadiusOf(Fixed amount);

// Blurs the source block into the destination block.
//   amount: blur radius in elements (Fixed); rounded up to a whole radius and
//           limited to 2..50.
//   sourceRect, destinationRect: the blocks' extents and their placement
//           relative to each other; read only.
//   source / intermediate / destination: the elements at the top-left corner
//           of the source block, of the intermediate block (source top,
//           destination left) and of the destination block; pitches in bytes.
//   scratchRow: the column passes' running sums, at least 2 x (destination
//           columns) 32-bit elements, owned by the caller; only its first
//           2 x columns elements are used. Null: the column pass writes
//           nothing.
// Returns 0. An empty span in either direction writes nothing.
HostError BlurHeightMap(Fixed amount, const Rect16* sourceRect,
                        const Rect16* destinationRect, const uint8_t* source,
                        int32_t sourcePitch, uint16_t* intermediate,
                        int32_t intermediatePitch, uint16_t* destination,
                        int32_t destinationPitch, int32_t* scratchRow);
