// Colours as people type them: the web's colour names, hexadecimal with
// or without its hash in three or six digits, and rgb(r, g, b). Text to a
// value only: no I/O.
#pragma once

#include <string_view>

#include "devhost/core/dev_host.h"

namespace devhost {

// The colour a CSS colour name stands for (the 148 names, grey and gray
// both), in any case; red, green and blue set, alpha left 0. False for any
// other word.
bool LookUpColorName(std::string_view word, Pixel8* color);

// "RGB", "#RGB" (each digit doubled), "RRGGBB" or "#RRGGBB" in hexadecimal
// digits of any case; alpha left 0.
bool ParseHexColor(std::string_view text, Pixel8* color);

// "rgb(R, G, B)" in any case, each of R, G and B a whole number from 0 to
// 255 or a whole percentage from 0% to 100% (rounded to the nearest byte),
// with spaces allowed around the numbers; alpha left 0.
bool ParseRgbFunction(std::string_view text, Pixel8* color);

// Any of the three forms above.
bool ParseColorText(std::string_view text, Pixel8* color);

// How --help and the errors name the forms.
inline constexpr char kColorForms[] =
    "a name (white, gold, navy, any CSS colour name), #RGB, #RRGGBB (the "
    "hash may be left out) or rgb(R,G,B)";

}  // namespace devhost
