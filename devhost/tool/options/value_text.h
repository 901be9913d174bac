// Values as they are typed: fixed-point decimals, colours, ratios and
// percentages, and the small text helpers every option shares. No I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devhost/core/dev_host.h"

namespace devhost {

// The text in lower case (ASCII letters only).
std::string LowerCase(std::string_view text);

// The text in double quotes.
std::string Quoted(std::string_view text);

enum class NumberForm { kFixed, kMalformed, kOutsideFixed };

// Decimal text (an optional sign, digits, an optional point and digits) to
// the nearest Fixed, a tie going away from zero; worked in whole numbers
// from the digits, so no binary rounding comes first. *value is set only
// for kFixed; kOutsideFixed is a number beyond -32768 to 32767.99998.
NumberForm ParseFixed(std::string_view text, Fixed* value);

// A Fixed as a decimal with `digits` digits after the point (0 to 10).
std::string FixedText(Fixed value, int digits);

// The same without trailing zeros, keeping at least `leastDigits` after
// the point (with none left, the point goes too).
std::string ShortFixedText(Fixed value, int digits, int leastDigits);

// "RRGGBB" or "#RRGGBB" in hexadecimal, "#RGB" (each digit doubled), or a
// basic colour name in any case (white, black, red, grey, ...); alpha is
// left 0.
bool ParseColor(std::string_view text, Pixel8* color);

// A colour as #rrggbb.
std::string ColorText(Pixel8 color);

// The one line for a colour that ParseColor refused: `given` (the option
// and its text), then the forms it takes, with an example when asked.
std::string NotAColor(const std::string& given, bool withExample);

// "N/D" in whole numbers, both positive and N at most D (the host only ever
// reduces). False with *why, the rule broken.
bool ParseRatio(std::string_view text, Ratio* ratio, std::string* why);

// A whole number of percent, 0 to 100.
bool ParsePercent(std::string_view text, int32_t* percent);

}  // namespace devhost
