// The passes' entries, and the whole column pass of every form of its
// steps, as the tests and the benchmarks call them: the forms' own files
// hold the forms alone.
#include <cstdint>

#include "blur/blur_passes.h"
#include "blur/blur_passes_avx2.h"
#include "blur/blur_run_order.h"

// Every step of the plan's walk through one form of the column steps, from
// whole blocks.
static void WholeColumns(BlurColumnStepsForm steps, const BlurSpanPlan* plan,
                         const uint16_t* intermediate, uint16_t* destination,
                         int32_t* scratchRow, int32_t columns,
                         int32_t intermediatePitch, int32_t destinationPitch,
                         int32_t divisor) {
  // The range from 0 to the plan's step count covers the walk in one piece, so no state has to
  // carry over from an earlier piece. The two zeros are the first rows of the windows, which means
  // both pointers must address row 0 of their blocks. With radius 2 and equal source and
  // destination spans of 10 rows, the runs are preload 1, outLead 1, outLeadMid 2, outMiddle 6 and
  // outMidTrail 1: 11 steps for 10 output rows.
  steps(plan, 0, BlurSpanSteps(*plan), intermediate, 0, destination, 0,
        scratchRow, columns, intermediatePitch, destinationPitch, divisor);
}

void BlurColumnsPlain(const BlurSpanPlan* plan, const uint16_t* intermediate,
                      uint16_t* destination, int32_t* scratchRow,
                      int32_t columns, int32_t intermediatePitch,
                      int32_t destinationPitch, int32_t divisor) {
  WholeColumns(BlurColumnStepsPlain, plan, intermediate, destination,
               scratchRow, columns, intermediatePitch, destinationPitch,
               divisor);
}

#if defined(__SSE2__)
void BlurColumnsSse2(const BlurSpanPlan* plan, const uint16_t* intermediate,
                     uint16_t* destination, int32_t* scratchRow,
                     int32_t columns, int32_t intermediatePitch,
                     int32_t destinationPitch, int32_t divisor) {
  WholeColumns(BlurColumnStepsSse2, plan, intermediate, destination, scratchRow,
               columns, intermediatePitch, destinationPitch, divisor);
}
#endif

// Unlike the SSE2 entry this one has no preprocessor guard, and BlurColumns does not choose it.
// Nothing here tests the processor, so the caller has to know that AVX2 is available.
void BlurColumnsAvx2(const BlurSpanPlan* plan, const uint16_t* intermediate,
                     uint16_t* destination, int32_t* scratchRow,
                     int32_t columns, int32_t intermediatePitch,
                     int32_t destinationPitch, int32_t divisor) {
  WholeColumns(BlurColumnStepsAvx2, plan, intermediate, destination, scratchRow,
               columns, intermediatePitch, destinationPitch, divisor);
}

// Fills the intermediate rows that BlurColumns reads, so it has to run first. The form is fixed at
// compile time.
void BlurRows(const BlurSpanPlan* plan, const uint8_t* source,
              uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
              int32_t intermediatePitch, int32_t divisor) {
#if defined(__SSE2__)
  // Wide plans and divisors below 2 may come this way too, since BlurRowsSse2 hands them to
  // BlurRowsPlain itself.
  BlurRowsSse2(plan, source, intermediate, lines, sourcePitch,
               intermediatePitch, divisor);
#else
  BlurRowsPlain(plan, source, intermediate, lines, sourcePitch,
                intermediatePitch, divisor);
#endif
}

// The plan here spans rows, not the elements of a line, so it is separate from the one given to
// BlurRows. The condition below matches the guard around BlurColumnsSse2, which keeps the call and
// its definition together.
void BlurColumns(const BlurSpanPlan* plan, const uint16_t* intermediate,
                 uint16_t* destination, int32_t* scratchRow, int32_t columns,
                 int32_t intermediatePitch, int32_t destinationPitch,
                 int32_t divisor) {
#if defined(__SSE2__)
  BlurColumnsSse2(plan, intermediate, destination, scratchRow, columns,
                  intermediatePitch, destinationPitch, divisor);
#else
  BlurColumnsPlain(plan, intermediate, destination, scratchRow, columns,
                   intermediatePitch, destinationPitch, divisor);
#endif
}
