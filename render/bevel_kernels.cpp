/*
 * Fills a table of function pointers with one form of each stage, so that the choice is made
 * before any row is processed. The plain table goes in first and is replaced only once a wider
 * form is known to be usable. Without SSE2 in the build, only kPlain and kBest succeed.
 */
#include "render/bevel_kernels.h"

#include "blur/blur_passes_avx2.h"
#include "render/cpu_support.h"
#include "shade/shade_planes_avx2.h"

static BevelKernels PlainKernels() {
  // The plain writer fills both writer slots, having no streaming variant.
  return BevelKernels{KernelForm::kPlain, ExtractAlphaRowsPlain,
                      BlurRowsPlain,      BlurColumnStepsPlain,
                      ShadePlanesPlain,   WriteBevelRowsPlain,
                      WriteBevelRowsPlain};
}

bool ChooseBevelKernels(KernelForm wanted, BevelKernels* kernels) {
  *kernels = PlainKernels();
  if (wanted == KernelForm::kPlain) {
    return true;
  }
#if defined(__SSE2__)
  const BevelKernels sse2 = {
      KernelForm::kSse2,          ExtractAlphaRowsSse2, BlurRowsSse2,
      BlurColumnStepsSse2,        ShadePlanesSse2,      WriteBevelRowsSse2,
      WriteBevelRowsStreamingSse2};
  if (wanted == KernelForm::kSse2) {
    *kernels = sse2;
    return true;
  }
  if (CpuSupportsAvx2()) {
    *kernels = sse2;
    kernels->form = KernelForm::kAvx2;
    kernels->extractAlpha = ExtractAlphaRowsAvx2;
    kernels->blurRows = BlurRowsAvx2;
    kernels->blurColumns = BlurColumnStepsAvx2;
    kernels->shadePlanes = ShadePlanesAvx2;
    kernels->writeRows = WriteBevelRowsAvx2;
    kernels->writeRowsStreaming = WriteBevelRowsStreamingAvx2;
    return true;
  }
  // Without AVX2, kBest settles for SSE2, while kAvx2 drops through to false.
  if (wanted == KernelForm::kBest) {
    *kernels = sse2;
    return true;
  }
#endif
  return wanted == KernelForm::kBest;
}
