/*
 * Turns typed colour text into a Pixel8 by trying three forms in turn: a name found by binary
 * search in a sorted table, hexadecimal digits, and rgb() with three channels. A parser returns
 * false for text outside its form and writes the caller's colour only after the whole text is
 * accepted, so a failed try leaves the colour as it was. The pixel is filled in the order alpha,
 * red, green, blue with alpha 0, and a caller that wants an opaque colour sets alpha afterwards.
 * Names and rgb() are matched through a lower-case copy, while the hexadecimal reader takes both
 * cases itself.
 */
#include "devhost/tool/options/color_names.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "devhost/tool/options/value_text.h"

namespace devhost {
namespace {

// One row of the name table. The name must be in lower case, because the search key is lowered
// before it is compared and an upper-case letter here could never match.
struct NamedColor {
  const char* name;
  uint8_t red, green, blue;
};

// The CSS colour names, in alphabetical order (a binary search finds one).
constexpr NamedColor kColorNames[] = {
    {"aliceblue", 0xF0, 0xF8, 0xFF},
    {"antiquewhite", 0xFA, 0xEB, 0xD7},
    {"aqua", 0x00, 0xFF, 0xFF},
    {"aquamarine", 0x7F, 0xFF, 0xD4},
    {"azure", 0xF0, 0xFF, 0xFF},
    {"beige", 0xF5, 0xF5, 0xDC},
    {"bisque", 0xFF, 0xE4, 0xC4},
    {"black", 0x00, 0x00, 0x00},
    {"blanchedalmond", 0xFF, 0xEB, 0xCD},
    {"blue", 0x00, 0x00, 0xFF},
    {"blueviolet", 0x8A, 0x2B, 0xE2},
    {"brown", 0xA5, 0x2A, 0x2A},
    {"burlywood", 0xDE, 0xB8, 0x87},
    {"cadetblue", 0x5F, 0x9E, 0xA0},
    {"chartreuse", 0x7F, 0xFF, 0x00},
    {"chocolate", 0xD2, 0x69, 0x1E},
    {"coral", 0xFF, 0x7F, 0x50},
    {"cornflowerblue", 0x64, 0x95, 0xED},
    {"cornsilk", 0xFF, 0xF8, 0xDC},
    {"crimson", 0xDC, 0x14, 0x3C},
    {"cyan", 0x00, 0xFF, 0xFF},
    {"darkblue", 0x00, 0x00, 0x8B},
    {"darkcyan", 0x00, 0x8B, 0x8B},
    {"darkgoldenrod", 0xB8, 0x86, 0x0B},
    {"darkgray", 0xA9, 0xA9, 0xA9},
    {"darkgreen", 0x00, 0x64, 0x00},
    {"darkgrey", 0xA9, 0xA9, 0xA9},
    {"darkkhaki", 0xBD, 0xB7, 0x6B},
    {"darkmagenta", 0x8B, 0x00, 0x8B},
    {"darkolivegreen", 0x55, 0x6B, 0x2F},
    {"darkorange", 0xFF, 0x8C, 0x00},
    {"darkorchid", 0x99, 0x32, 0xCC},
    {"darkred", 0x8B, 0x00, 0x00},
    {"darksalmon", 0xE9, 0x96, 0x7A},
    {"darkseagreen", 0x8F, 0xBC, 0x8F},
    {"darkslateblue", 0x48, 0x3D, 0x8B},
    {"darkslategray", 0x2F, 0x4F, 0x4F},
    {"darkslategrey", 0x2F, 0x4F, 0x4F},
    {"darkturquoise", 0x00, 0xCE, 0xD1},
    {"darkviolet", 0x94, 0x00, 0xD3},
    {"deeppink", 0xFF, 0x14, 0x93},
    {"deepskyblue", 0x00, 0xBF, 0xFF},
    {"dimgray", 0x69, 0x69, 0x69},
    {"dimgrey", 0x69, 0x69, 0x69},
    {"dodgerblue", 0x1E, 0x90, 0xFF},
    {"firebrick", 0xB2, 0x22, 0x22},
    {"floralwhite", 0xFF, 0xFA, 0xF0},
    {"forestgreen", 0x22, 0x8B, 0x22},
    {"fuchsia", 0xFF, 0x00, 0xFF},
    {"gainsboro", 0xDC, 0xDC, 0xDC},
    {"ghostwhite", 0xF8, 0xF8, 0xFF},
    {"gold", 0xFF, 0xD7, 0x00},
    {"goldenrod", 0xDA, 0xA5, 0x20},
    {"gray", 0x80, 0x80, 0x80},
    {"green", 0x00, 0x80, 0x00},
    {"greenyellow", 0xAD, 0xFF, 0x2F},
    {"grey", 0x80, 0x80, 0x80},
    {"honeydew", 0xF0, 0xFF, 0xF0},
    {"hotpink", 0xFF, 0x69, 0xB4},
    {"indianred", 0xCD, 0x5C, 0x5C},
    {"indigo", 0x4B, 0x00, 0x82},
    {"ivory", 0xFF, 0xFF, 0xF0},
    {"khaki", 0xF0, 0xE6, 0x8C},
    {"lavender", 0xE6, 0xE6, 0xFA},
    {"lavenderblush", 0xFF, 0xF0, 0xF5},
    {"lawngreen", 0x7C, 0xFC, 0x00},
    {"lemonchiffon", 0xFF, 0xFA, 0xCD},
    {"lightblue", 0xAD, 0xD8, 0xE6},
    {"lightcoral", 0xF0, 0x80, 0x80},
    {"lightcyan", 0xE0, 0xFF, 0xFF},
    {"lightgoldenrodyellow", 0xFA, 0xFA, 0xD2},
    {"lightgray", 0xD3, 0xD3, 0xD3},
    {"lightgreen", 0x90, 0xEE, 0x90},
    {"lightgrey", 0xD3, 0xD3, 0xD3},
    {"lightpink", 0xFF, 0xB6, 0xC1},
    {"lightsalmon", 0xFF, 0xA0, 0x7A},
    {"lightseagreen", 0x20, 0xB2, 0xAA},
    {"lightskyblue", 0x87, 0xCE, 0xFA},
    {"lightslategray", 0x77, 0x88, 0x99},
    {"lightslategrey", 0x77, 0x88, 0x99},
    {"lightsteelblue", 0xB0, 0xC4, 0xDE},
    {"lightyellow", 0xFF, 0xFF, 0xE0},
    {"lime", 0x00, 0xFF, 0x00},
    {"limegreen", 0x32, 0xCD, 0x32},
    {"linen", 0xFA, 0xF0, 0xE6},
    {"magenta", 0xFF, 0x00, 0xFF},
    {"maroon", 0x80, 0x00, 0x00},
    {"mediumaquamarine", 0x66, 0xCD, 0xAA},
    {"mediumblue", 0x00, 0x00, 0xCD},
    {"mediumorchid", 0xBA, 0x55, 0xD3},
    {"mediumpurple", 0x93, 0x70, 0xDB},
    {"mediumseagreen", 0x3C, 0xB3, 0x71},
    {"mediumslateblue", 0x7B, 0x68, 0xEE},
    {"mediumspringgreen", 0x00, 0xFA, 0x9A},
    {"mediumturquoise", 0x48, 0xD1, 0xCC},
    {"mediumvioletred", 0xC7, 0x15, 0x85},
    {"midnightblue", 0x19, 0x19, 0x70},
    {"mintcream", 0xF5, 0xFF, 0xFA},
    {"mistyrose", 0xFF, 0xE4, 0xE1},
    {"moccasin", 0xFF, 0xE4, 0xB5},
    {"navajowhite", 0xFF, 0xDE, 0xAD},
    {"navy", 0x00, 0x00, 0x80},
    {"oldlace", 0xFD, 0xF5, 0xE6},
    {"olive", 0x80, 0x80, 0x00},
    {"olivedrab", 0x6B, 0x8E, 0x23},
    {"orange", 0xFF, 0xA5, 0x00},
    {"orangered", 0xFF, 0x45, 0x00},
    {"orchid", 0xDA, 0x70, 0xD6},
    {"palegoldenrod", 0xEE, 0xE8, 0xAA},
    {"palegreen", 0x98, 0xFB, 0x98},
    {"paleturquoise", 0xAF, 0xEE, 0xEE},
    {"palevioletred", 0xDB, 0x70, 0x93},
    {"papayawhip", 0xFF, 0xEF, 0xD5},
    {"peachpuff", 0xFF, 0xDA, 0xB9},
    {"peru", 0xCD, 0x85, 0x3F},
    {"pink", 0xFF, 0xC0, 0xCB},
    {"plum", 0xDD, 0xA0, 0xDD},
    {"powderblue", 0xB0, 0xE0, 0xE6},
    {"purple", 0x80, 0x00, 0x80},
    {"rebeccapurple", 0x66, 0x33, 0x99},
    {"red", 0xFF, 0x00, 0x00},
    {"rosybrown", 0xBC, 0x8F, 0x8F},
    {"royalblue", 0x41, 0x69, 0xE1},
    {"saddlebrown", 0x8B, 0x45, 0x13},
    {"salmon", 0xFA, 0x80, 0x72},
    {"sandybrown", 0xF4, 0xA4, 0x60},
    {"seagreen", 0x2E, 0x8B, 0x57},
    {"seashell", 0xFF, 0xF5, 0xEE},
    {"sienna", 0xA0, 0x52, 0x2D},
    {"silver", 0xC0, 0xC0, 0xC0},
    {"skyblue", 0x87, 0xCE, 0xEB},
    {"slateblue", 0x6A, 0x5A, 0xCD},
    {"slategray", 0x70, 0x80, 0x90},
    {"slategrey", 0x70, 0x80, 0x90},
    {"snow", 0xFF, 0xFA, 0xFA},
    {"springgreen", 0x00, 0xFF, 0x7F},
    {"steelblue", 0x46, 0x82, 0xB4},
    {"tan", 0xD2, 0xB4, 0x8C},
    {"teal", 0x00, 0x80, 0x80},
    {"thistle", 0xD8, 0xBF, 0xD8},
    {"tomato", 0xFF, 0x63, 0x47},
    {"turquoise", 0x40, 0xE0, 0xD0},
    {"violet", 0xEE, 0x82, 0xEE},
    {"wheat", 0xF5, 0xDE, 0xB3},
    {"white", 0xFF, 0xFF, 0xFF},
    {"whitesmoke", 0xF5, 0xF5, 0xF5},
    {"yellow", 0xFF, 0xFF, 0x00},
    {"yellowgreen", 0x9A, 0xCD, 0x32},
};

// The value 0 to 15 of a digit in either case, so 'b' and 'B' both give 11. Any other character
// gives -1, which the caller must test before it combines digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Strips only the space character, so a tab stays and later fails the digit test. The result is a
// view into the caller's text and is valid no longer than that text; a string of spaces comes back
// empty.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

// One channel of rgb(): 0 to 255, or 0% to 100% as the nearest byte.
bool ParseChannel(std::string_view text, uint8_t* value) {
  text = Trimmed(text);
  // The sign must follow the digits directly. Spaces were trimmed before the sign is removed, so
  // "50 %" leaves "50 " and fails the digit test below.
  const bool percent = !text.empty() && text.back() == '%';
  if (percent) {
    text.remove_suffix(1);
  }
  // The empty test refuses a lone "%" as well as a missing channel. Three digits at most keep the
  // number at 999 or below, so the sum cannot overflow; they also refuse "0255", though "007"
  // passes as 7.
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  uint32_t number = 0;
  for (char c : text) {
    number = number * 10 + uint32_t(c - '0');
  }
  // The limit depends on the unit: 101% is refused while a plain 101 is fine. For 50% the byte is
  // (255 * 50 + 50) / 100 = 128, and 100% gives exactly 255.
  if (number > (percent ? 100u : 255u)) {
    return false;
  }
  // A percentage's byte: 255 p / 100 to the nearest, a half going up.
  *value = static_cast<uint8_t>(percent ? (255 * number + 50) / 100 : number);
  return true;
}

}  // namespace

// The lower-cased word is looked up whole, with no trimming, so " red" is not found.
bool LookUpColorName(std::string_view word, Pixel8* color) {
  const std::string lower = LowerCase(word);
  const auto* end = std::end(kColorNames);
  const auto* found =
      std::lower_bound(std::begin(kColorNames), end, lower,
                       [](const NamedColor& named, const std::string& key) {
                         // True while the row sorts before the key, which is the order lower_bound
                         // needs. It holds only if the table stays sorted by byte value; a row out
                         // of place could hide itself or others from the search.
                         return key.compare(named.name) > 0;
                       });
  // lower_bound gives the first row not before the key, which need not be equal: "blu" lands on
  // "blue". The end test comes first because a word after "yellowgreen" has no row to read.
  if (found == end || lower != found->name) {
    return false;
  }
  *color = Pixel8{0, found->red, found->green, found->blue};
  return true;
}

// Only one leading hash is dropped, so "##FFF" is left with four characters and is refused by the
// length test.
bool ParseHexColor(std::string_view text, Pixel8* color) {
  if (!text.empty() && text.front() == '#') {
    text.remove_prefix(1);
  }
  // Three digits stand for six, each doubled.
  const bool shortForm = text.size() == 3;
  // This test must precede the loop, which indexes the text without checking bounds.
  if (text.size() != 6 && !shortForm) {
    return false;
  }
  uint8_t bytes[3];
  for (size_t i = 0; i < 3; ++i) {
    // In the short form both digits come from the same character: "F80" reads F and F, 8 and 8, 0
    // and 0, giving 255, 136, 0, the same as "FF8800". In the long form channel i uses characters
    // 2i and 2i + 1.
    const int high = HexDigit(text[shortForm ? i : 2 * i]);
    const int low = HexDigit(text[shortForm ? i : 2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  *color = Pixel8{0, bytes[0], bytes[1], bytes[2]};
  return true;
}

bool ParseRgbFunction(std::string_view text, Pixel8* color) {
  // The views below point into this copy, so it has to live until the channels are parsed.
  const std::string lower = LowerCase(text);
  std::string_view rest = lower;
  // The prefix must match exactly, so "rgb (1,2,3)" is refused. A match also proves the text is
  // not empty before back() reads it, and a bare "rgb(" fails because it ends in the opening
  // bracket.
  if (rest.substr(0, 4) != "rgb(" || rest.back() != ')') {
    return false;
  }
  // Drops four characters in front and one behind: "rgb(1,2,3)" has 10 characters, and the 5 from
  // position 4 are "1,2,3". The size is at least 5 here, so the subtraction cannot wrap.
  rest = rest.substr(4, rest.size() - 5);
  uint8_t channels[3];
  for (size_t i = 0; i < 3; ++i) {
    const size_t comma = rest.find(',');
    const bool last = i == 2;
    // A comma must follow the first two channels and must not follow the third. "1,2" therefore
    // fails at the second channel and "1,2,3,4" at the third.
    if ((comma == std::string_view::npos) != last) {
      return false;
    }
    if (!ParseChannel(rest.substr(0, comma), &channels[i])) {
      return false;
    }
    rest = last ? std::string_view{} : rest.substr(comma + 1);
  }
  *color = Pixel8{0, channels[0], channels[1], channels[2]};
  return true;
}

// The order does not affect the result: no name in the table is three or six hexadecimal digits
// long, and neither of those forms begins with "rgb(". A new name made only of the letters a to f
// would change that.
bool ParseColorText(std::string_view text, Pixel8* color) {
  return LookUpColorName(text, color) || ParseHexColor(text, color) ||
         ParseRgbFunction(text, color);
}

}  // namespace devhost
