// Amounts as people type them: an opacity as a percentage ("75", "75%") or
// as a fraction of one ("0.75"), and a reduction as a ratio ("1/2"), a
// percentage ("50%") or a fraction ("0.5"). Text to a value only: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devhost/core/dev_host.h"

namespace devhost {

// An opacity in whole percent, 0 to 100: "75" or "75%" (a whole number of
// percent), or a fraction from 0 to 1 written with its point ("0.75", ".5",
// "1.0"), which must come to a whole percent (at most two digits after
// the point count; "0.755" is refused rather than rounded). False with
// *why, the rule broken, in a few words.
bool ParseOpacity(std::string_view text, int32_t* percent, std::string* why);

// A reduction to N/D (0 < N <= D): "N/D" in whole numbers, "P%" with P a
// decimal above 0 and at most 100, or a decimal fraction above 0 and at most
// 1 ("0.25"). A percentage or fraction is the exact ratio of its digits,
// reduced to lowest terms (50% and 0.5 are 1/2, 12.5% is 1/8). False with
// *why, the rule broken.
bool ParseReduction(std::string_view text, Ratio* ratio, std::string* why);

}  // namespace devhost
