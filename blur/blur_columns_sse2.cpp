#include <cstdint>

#include "blur/blur_passes.h"

#if defined(__SSE2__)

#include "blur/blur_columns_body.h"
#include "blur/blur_lanes_128.h"

// The column pass eight columns at a time (blur_columns_body.h).
BLUR_COLUMN_STEPS_FORM(BlurColumnStepsSse2, Lanes128)

#endif
