// The height-map blur: a separable tent of radius 2 to 50 that turns an 8-bit
// alpha map into a 16-bit height map holding 256 times the tent-averaged
// alpha (0 to 65280), rows first, then columns.
#pragma once

#include <cstdint>

#include "host/host_types.h"

// The running job's scratch row: 32-bit pairs (S1, S2) per column, at least
// 2 x columns elements. The job sets it before it blurs and clears it after;
// the column passes read it. One slot per thread, so renders on different
// threads never share a scratch row.
extern thread_local int32_t* SumScratchRow;

// Blurs the source block into the destination block.
//   amount: blur radius in elements (Fixed); rounded up to a whole radius and
//           limited to 2..50.
//   sourceRect, destinationRect: the blocks' extents and their placement
//           relative to each other; read only.
//   source / intermediate / destination: the elements at the top-left corner
//           of the source block, of the intermediate block (source top,
//           destination left) and of the destination block; pitches in bytes.
// Requires SumScratchRow to hold 2 x (destination columns) elements.
// Returns 0. An empty span in either direction writes nothing.
HostError BlurHeightMap(Fixed amount, const Rect16* sourceRect,
                        const Rect16* destinationRect, const uint8_t* source,
                        int32_t sourcePitch, uint16_t* intermediate,
                        int32_t intermediatePitch, uint16_t* destination,
                        int32_t destinationPitch);
