// One bevel job's buffers and stages for a w x h output holding the
// benchmark layer, laid out as the job lays them out, with either set of
// kernels: the plain ones (the reference) or the optimised entries. Buffers
// come from the benchmark, not from host handles.
#pragma once

#include <cstdint>
#include <vector>

#include "blur/blur_span_plan.h"
#include "devhost/core/dev_host.h"

namespace bench {

enum class Kernels { kPlain, kOptimised };

enum class Stage { kZero, kAlpha, kRows, kColumns, kShade, kWrite };

struct JobStages {
  int32_t w;
  int32_t h;
  int32_t radius;
  devhost::Image input;   // the layer as the host copies it into the output
  devhost::Image output;  // the output the layer write fills
  // The alpha stage reads the layer from inputView (in the job: the output,
  // after the host's copy), so that every run finds the layer, not the last
  // run's bevel.
  LayerImage inputView;
  LayerImage view;
  std::vector<uint8_t> alphaMap;       // (w + 1)(h + 1), pitch w
  std::vector<uint16_t> intermediate;  // (w + 1)(h + 1), pitch w; the planes
  std::vector<uint16_t> heightMap;     // (w + 1)(h + 1), pitch w
  std::vector<int32_t> scratchRow;     // 2 max(w + 1, h + 1)
  BlurSpanPlan rows{};
  BlurSpanPlan columns{};

  JobStages(int32_t width, int32_t height, int32_t blurRadius);

  uint8_t* ShadowPlane();
  uint8_t* HighlightPlane();

  void Run(Stage stage, Kernels kernels);
  // Every stage in the job's order: zeroing, alpha, rows, columns, shading,
  // layer write.
  void RunAll(Kernels kernels);
  // The stages before `stage`, so that it finds the maps the job would give
  // it, whatever ran last (another stage alone, or the floor's copies).
  void RunBefore(Stage stage);

  // The floor: memset and memcpy passes over buffers of the job's sizes that
  // move at least the bytes the render must (see job_stages.cpp).
  void StreamFloor();

  // Share of the 3 x 3 windows of the height map that are not flat.
  double SlopedShare() const;
};

}  // namespace bench
