// What the effect commands accept, as JSON in the options' own words: each
// declared parameter (its option, its name in the host, its kind, default,
// range or choices) and the composite's settings with their defaults. What
// `devhost info --json` prints and the page builds its controls from: with
// each one's description and unit, where the layer's alpha comes from, and
// the largest layer file the page may send.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

// The largest layer file devhost serve takes from its page, in bytes.
constexpr size_t kLargestPageUpload = size_t{64} << 20;

// The popups' choice names must still be alive (before global setdown).
std::string DeclarationsJson(const std::vector<ParamRecord>& declared);

}  // namespace devhost
