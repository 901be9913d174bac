// One bevel job's buffers and stages for a w x h output holding the
// benchmark layer, laid out as the job lays them out, with any form of the
// kernels: the whole job as the render runs it (in bands, or stage by
// stage), each stage alone, and the floors a render is held against.
// Buffers come from the benchmark, not from host handles.
#pragma once

#include <cstdint>
#include <vector>

#include "blur/blur_span_plan.h"
#include "devhost/core/dev_host.h"
#include "render/bevel_kernels.h"

namespace bench {

enum class Stage { kZero, kAlpha, kRows, kColumns, kShade, kWrite };

struct JobStages {
  int32_t w;
  int32_t h;
  int32_t radius;
  devhost::Image input;   // the layer as the host copies it into the output
  devhost::Image output;  // the output the layer write fills
  // The alpha stage alone reads the layer from inputView (in the job: the
  // output, after the host's copy), so that every run finds the layer, not
  // the last run's bevel.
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

  // One stage alone, stage by stage's layout.
  void Run(Stage stage, const BevelKernels& kernels);
  // The stages before `stage`, so that it finds the maps the job would give
  // it, whatever ran last (another stage alone, or the floor's copies).
  void RunBefore(Stage stage);

  // The layer copied into the output, as the host does before the job.
  void CopyLayer();
  // The job as the render runs it on the output CopyLayer left: the
  // zeroing of its buffers (memset for the plain kernels), then its stages
  // in bands of bandRows (0: the job's own) or stage by stage
  // (kJobStageByStage).
  void RunJob(const BevelKernels& kernels, int32_t bandRows);

  // The floor: memset and memcpy passes over buffers of the job's sizes that
  // move at least the bytes the render must if every map makes a trip
  // through memory (see job_stages.cpp).
  void StreamFloor();
  // The least a render can move at all: the host's fill and copy, the layer
  // read once and the output written once.
  void LeastTraffic();

  // Share of the 3 x 3 windows of the height map that are not flat.
  double SlopedShare() const;
};

}  // namespace bench
