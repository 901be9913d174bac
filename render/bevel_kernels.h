// The kernels one render runs: one form of every stage, chosen once per
// render from what the build and the processor support and kept in the
// job's own record. Nothing module-wide is written.
#pragma once

#include <cstdint>

#include "blur/blur_passes.h"
#include "render/layer_kernels.h"
#include "shade/shade_planes.h"

// Which form of the kernels a job runs. kBest: the widest this build and
// this processor run; the others force one form (the tests' switch).
// kAvx2 runs the AVX2 row pass, column pass and shading, and the job's own
// two kernels compiled for AVX2: no stage returns to legacy SSE encoding.
enum class KernelForm : int32_t { kBest = 0, kPlain = 1, kSse2 = 2, kAvx2 = 3 };

struct BevelKernels {
  KernelForm form;  // the form chosen, never kBest
  ExtractAlphaRowsForm extractAlpha;
  BlurRowsForm blurRows;
  BlurColumnStepsForm blurColumns;
  ShadePlanesForm shadePlanes;
  WriteBevelRowsForm writeRows;           // ordinary stores
  WriteBevelRowsForm writeRowsStreaming;  // streaming stores where it has
};

// The kernels of `wanted` in *kernels. False, with the plain forms in
// *kernels, when this build or this processor lacks that form. Asks the
// processor (cpuid and xgetbv) each time: a job calls it once.
bool ChooseBevelKernels(KernelForm wanted, BevelKernels* kernels);
