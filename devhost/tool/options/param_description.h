// How devhost shows the parameters a plug-in declared: one line each, with
// what the host's parameter window would show.
#pragma once

#include <string>

#include "host/host_records.h"

namespace devhost {

// '"Depth" slider, default 5.0, accepted 1.0 to 20.0, slider 1.0 to 20.0'.
// Sliders use their precision; a colour is #RRGGBB with its alpha; an angle
// is in degrees; a popup names its default and its choices, counted from 1.
// A popup's choice names must still be alive (before global setdown).
std::string DescribeParam(const ParamRecord& record);

}  // namespace devhost
