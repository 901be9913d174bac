// What the effect commands accept, as JSON in the options' own words: each
// declared parameter (its option, its name in the host, its kind, default,
// range or choices, what it does and its unit), the composite's settings
// with their defaults, and what a layer may be (where its alpha comes from,
// the largest file the page takes, the pixel limits). What
// `devhost info --json` prints and the page builds its controls from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

// The largest PNG file the page (and devhost serve) takes as a layer.
constexpr size_t kLargestPageLayerFile = size_t{64} << 20;

// The popups' choice names must still be alive (before global setdown).
std::string DeclarationsJson(const std::vector<ParamRecord>& declared);

}  // namespace devhost
