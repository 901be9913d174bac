// What the shading checks share: each vectorised form as the job installs it
// (skipped, saying why, where the build or the processor lacks it), the
// terrains they shade and the light constants of an angle, elevation and depth.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "shade/light_vector.h"
#include "shade/shade_planes.h"
#include "tests/support/kernel_check.h"

namespace shade_check {

using kernel_check::Form;

// The shading loops the job installs.
inline std::vector<Form<ShadePlanesForm>> ShadeForms() {
  return kernel_check::InstalledForms(&BevelKernels::shadePlanes);
}

enum class Terrain {
  kRandom,
  kFlatPatches,
  kLongFlats,
  kSmallSteps,
  kTerraces,
  kEdges,
  kFullRange
};

inline constexpr Terrain kTerrains[] = {
    Terrain::kRandom,     Terrain::kFlatPatches, Terrain::kLongFlats,
    Terrain::kSmallSteps, Terrain::kTerraces,    Terrain::kEdges,
    Terrain::kFullRange};

inline uint16_t HeightOf(Terrain terrain, int32_t x, int32_t y,
                         std::mt19937* random) {
  std::uniform_int_distribution<int32_t> any(0, 65535);
  std::uniform_int_distribution<int32_t> percent(0, 99);
  switch (terrain) {
    case Terrain::kRandom:
      return static_cast<uint16_t>(any(*random) % 65281);
    case Terrain::kFlatPatches:
      return static_cast<uint16_t>(percent(*random) < 4
                                       ? any(*random) % 65281
                                       : 65280 * ((x / 13 + y / 3) & 1));
    case Terrain::kLongFlats:
      // One value over runs of many blocks, ended by a stray element.
      return static_cast<uint16_t>(
          any(*random) < 150 ? 20000 + percent(*random) + 1 : 20000);
    case Terrain::kSmallSteps:
      // Flat windows beside windows tilted by the least amounts.
      return static_cast<uint16_t>(
          30000 + (percent(*random) < 10 ? percent(*random) % 3 : 0));
    case Terrain::kTerraces:
      // Flat runs of 5 to 40 columns joined by steps of any height.
      return static_cast<uint16_t>(((x / (5 + y % 36)) * 7919 + y / 4 * 131) %
                                   65281);
    case Terrain::kEdges:
      return static_cast<uint16_t>((x + 2 * y) % 40 < 20 ? 0
                                   : (x + 2 * y) % 40 < 30
                                       ? 6528 * ((x + 2 * y) % 10)
                                       : 65280);
    case Terrain::kFullRange:
      return static_cast<uint16_t>(percent(*random) < 50 ? 65535
                                                         : any(*random));
  }
  return 0;
}

struct Light {
  int32_t zTerm, x, y, zSquared;
};

inline Light LightFor(double angle, double elevation, int32_t depth) {
  LightVector v{};
  v.angle = angle;
  v.elevation = elevation;
  v.depth = depth;
  ComputeLightVector(&v);
  return {v.lightZTerm, v.lightX, v.lightY, v.normalZSquared};
}

}  // namespace shade_check
