// What the effect commands accept, as JSON in the options' own words: each
// declared parameter (its option, its name in the host, its kind, default,
// range or choices) and the composite's settings with their defaults. What
// `devhost info --json` prints and the page builds its controls from.
#pragma once

#include <string>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

// The popups' choice names must still be alive (before global setdown).
std::string DeclarationsJson(const std::vector<ParamRecord>& declared);

}  // namespace devhost
