#include "render/bevel_kernels.h"

static BevelKernels PlainKernels() {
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
  if (wanted == KernelForm::kSse2 || wanted == KernelForm::kBest) {
    *kernels = BevelKernels{
        KernelForm::kSse2,          ExtractAlphaRowsSse2, BlurRowsSse2,
        BlurColumnStepsSse2,        ShadePlanesSse2,      WriteBevelRowsSse2,
        WriteBevelRowsStreamingSse2};
    return true;
  }
#endif
  return wanted == KernelForm::kBest;
}
