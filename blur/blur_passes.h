// The two passes of the height-map blur. Each executes the runs of one
// BlurSpanPlan with two running sums per line, and divides every output by
// divisor = r^2 through a reciprocal prepared once per pass. A wide plan
// (plan->wide) runs the wide variant, a narrow plan the narrow one. Pitches
// are in bytes; a 16-bit map's pitch is halved arithmetically (an odd pitch
// loses its last byte).
//
// Each pass has its forms with the same contract and the same bytes out: the
// plain form (..Plain), the reference the tests and benchmarks compare with,
// and the SSE2 form (..Sse2), declared where the build targets SSE2. The
// entry (BlurRows, BlurColumns) is the SSE2 form where there is one and the
// plain form otherwise.
#pragma once

#include <cstdint>

#include "blur/blur_span_plan.h"

// Row pass: every one of `lines` rows of the 8-bit source block, tent along
// the row, times 256, into the 16-bit intermediate block:
//   intermediate(y, x) = min(65280, floor(256 * T_y(o + x) / r^2)).
// Each source row is read only within the plan's source span; each
// intermediate row is written from element 0 for the plan's N outputs.
// lines of 0 or less write nothing.
void BlurRows(const BlurSpanPlan* plan, const uint8_t* source,
              uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
              int32_t intermediatePitch, int32_t divisor);
void BlurRowsPlain(const BlurSpanPlan* plan, const uint8_t* source,
                   uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                   int32_t intermediatePitch, int32_t divisor);
#if defined(__SSE2__)
void BlurRowsSse2(const BlurSpanPlan* plan, const uint8_t* source,
                  uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                  int32_t intermediatePitch, int32_t divisor);
#endif

// Column pass: every one of `columns` columns of the 16-bit intermediate
// block, tent down the column, into the 16-bit destination block:
//   destination(y, x) = min(65280, floor(T_x(o + y) / r^2)).
// All columns advance together, so both maps are read and written row by row
// in memory order. The sums live in the caller's scratch row: its first
// 2 x columns elements are cleared and used, no other. columns of 0 or less,
// or a null scratch row, clear and write nothing.
void BlurColumns(const BlurSpanPlan* plan, const uint16_t* intermediate,
                 uint16_t* destination, int32_t* scratchRow, int32_t columns,
                 int32_t intermediatePitch, int32_t destinationPitch,
                 int32_t divisor);
void BlurColumnsPlain(const BlurSpanPlan* plan, const uint16_t* intermediate,
                      uint16_t* destination, int32_t* scratchRow,
                      int32_t columns, int32_t intermediatePitch,
                      int32_t destinationPitch, int32_t divisor);

// The column pass in pieces: the steps firstStep to endStep - 1 of the
// plan's walk (RunBlurSpanPlanSteps), with the sums the steps before left
// in the scratch row; step 0 clears them. Pieces run one after the other
// from step 0 with one form write what the whole pass writes; the forms
// keep the sums in the scratch row in their own layouts, so every piece of
// one pass runs the same form. A piece reads intermediate rows up to the
// lead tap's (BlurSpanStepsWithin tells how far given rows allow) and
// writes the output rows of its steps.
//
// A job may keep only a window of each block's rows: `intermediate` is then
// the intermediate block's row intermediateRow and `destination` the
// destination block's row destinationRow, the first rows of the windows
// (0 and 0 for whole blocks). A piece forms no pointer to a row before
// them, so the caller makes sure its steps read no intermediate row before
// intermediateRow (the trail tap's next row, BlurSpanPositionAfter, is the
// lowest any step reads) and write no output row before destinationRow.
void BlurColumnStepsPlain(const BlurSpanPlan* plan, int32_t firstStep,
                          int32_t endStep, const uint16_t* intermediate,
                          int32_t intermediateRow, uint16_t* destination,
                          int32_t destinationRow, int32_t* scratchRow,
                          int32_t columns, int32_t intermediatePitch,
                          int32_t destinationPitch, int32_t divisor);
#if defined(__SSE2__)
void BlurColumnStepsSse2(const BlurSpanPlan* plan, int32_t firstStep,
                         int32_t endStep, const uint16_t* intermediate,
                         int32_t intermediateRow, uint16_t* destination,
                         int32_t destinationRow, int32_t* scratchRow,
                         int32_t columns, int32_t intermediatePitch,
                         int32_t destinationPitch, int32_t divisor);
#endif

// The forms as the job holds them.
using BlurRowsForm = void (*)(const BlurSpanPlan* plan, const uint8_t* source,
                              uint16_t* intermediate, int32_t lines,
                              int32_t sourcePitch, int32_t intermediatePitch,
                              int32_t divisor);
using BlurColumnStepsForm =
    void (*)(const BlurSpanPlan* plan, int32_t firstStep, int32_t endStep,
             const uint16_t* intermediate, int32_t intermediateRow,
             uint16_t* destination, int32_t destinationRow, int32_t* scratchRow,
             int32_t columns, int32_t intermediatePitch,
             int32_t destinationPitch, int32_t divisor);

#if defined(__SSE2__)
void BlurColumnsSse2(const BlurSpanPlan* plan, const uint16_t* intermediate,
                     uint16_t* destination, int32_t* scratchRow,
                     int32_t columns, int32_t intermediatePitch,
                     int32_t destinationPitch, int32_t divisor);
#endif
