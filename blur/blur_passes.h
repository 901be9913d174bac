// The four passes of the height-map blur. Each executes the runs of one
// BlurSpanPlan (counts given in execution order) with two running sums per
// line, and divides every output by divisor = r^2 through a reciprocal
// prepared once per pass. Wide passes take all twelve counts of a wide plan,
// narrow passes the seven counts a narrow plan uses. Pitches are in bytes;
// a 16-bit map's pitch is halved arithmetically (an odd pitch loses its last
// byte).
#pragma once

#include <cstdint>

// Row passes: every one of `lines` rows of the 8-bit source block, tent
// along the row, times 256, into the 16-bit intermediate block:
//   intermediate(y, x) = min(65280, floor(256 * T_y(o + x) / r^2)).
// Each source row is read only within the plan's source span; each
// intermediate row is written from element 0 for the plan's N outputs.
// lines of 0 or less write nothing.
void BlurRowsWide(const uint8_t* source, uint16_t* intermediate, int32_t lines,
                  int32_t sourcePitch, int32_t intermediatePitch,
                  int32_t preload, int32_t preloadIdle, int32_t skipLeadMid,
                  int32_t skipMid, int32_t skipIdle, int32_t outLead,
                  int32_t outLeadMid, int32_t outIdleBefore, int32_t outMiddle,
                  int32_t outIdleAfter, int32_t outMidTrail, int32_t outTrail,
                  int32_t divisor);
void BlurRowsNarrow(const uint8_t* source, uint16_t* intermediate,
                    int32_t lines, int32_t sourcePitch,
                    int32_t intermediatePitch, int32_t preload,
                    int32_t skipLeadMid, int32_t outLead, int32_t outLeadMid,
                    int32_t outMiddle, int32_t outMidTrail, int32_t outTrail,
                    int32_t divisor);

// Column passes: every one of `columns` columns of the 16-bit intermediate
// block, tent down the column, into the 16-bit destination block:
//   destination(y, x) = min(65280, floor(T_x(o + y) / r^2)).
// All columns advance together, so both maps are read and written row by row
// in memory order. The sums live in the caller's scratch row, interleaved as
// (S1, S2) per column: its first 2 x columns elements are cleared and used, no
// other. columns of 0 or less, or a null scratch row, clear and write nothing.
void BlurColumnsWide(const uint16_t* intermediate, uint16_t* destination,
                     int32_t* scratchRow, int32_t columns,
                     int32_t intermediatePitch, int32_t destinationPitch,
                     int32_t preload, int32_t preloadIdle, int32_t skipLeadMid,
                     int32_t skipMid, int32_t skipIdle, int32_t outLead,
                     int32_t outLeadMid, int32_t outIdleBefore,
                     int32_t outMiddle, int32_t outIdleAfter,
                     int32_t outMidTrail, int32_t outTrail, int32_t divisor);
void BlurColumnsNarrow(const uint16_t* intermediate, uint16_t* destination,
                       int32_t* scratchRow, int32_t columns,
                       int32_t intermediatePitch, int32_t destinationPitch,
                       int32_t preload, int32_t skipLeadMid, int32_t outLead,
                       int32_t outLeadMid, int32_t outMiddle,
                       int32_t outMidTrail, int32_t outTrail, int32_t divisor);
