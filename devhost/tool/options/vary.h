// A sheet's --vary: one effect option and the values it takes, from text to
// one set of parsed options a value. No I/O.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "devhost/tool/options/effect_options.h"

namespace devhost {

// The most values one --vary gives (tiles on one sheet).
constexpr size_t kMostVaryValues = 64;

struct VaryPlan {
  size_t index = kEffectOptionCount;  // the option varied
  std::string name;                   // as typed, "blur"
  std::vector<std::string> values;    // as typed, in order
  // The effect options with each value in turn, their form checked.
  std::vector<ParsedEffectOptions> parsed;
};

// "NAME=V1,V2,..." or a name alone (angle: eight angles 45 degrees apart),
// over the other effect options as given (`options`, which must not give
// the varied one too). False with *why, one line naming --vary.
bool ParseVary(const std::string& vary, const EffectOptionText& options,
               VaryPlan* plan, std::string* why);

}  // namespace devhost
