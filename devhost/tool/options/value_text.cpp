#include "devhost/tool/options/value_text.h"

#include <algorithm>
#include <cstdio>

namespace devhost {
namespace {

// A Fixed holds -32768 to 32767.99998; 2^31 units of 1/65536 either way.
constexpr uint64_t kFixedUnitsBelowZero = uint64_t{1} << 31;
constexpr uint64_t kFixedUnitsAboveZero = (uint64_t{1} << 31) - 1;

// More fraction digits than this never change the nearest Fixed: a tie lies
// halfway between two multiples of 2^-16, at a multiple of 2^-17, whose
// decimal has at most 17 digits after the point.
constexpr size_t kDecidingFractionDigits = 17;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint64_t PowerOf(uint64_t base, size_t exponent) {
  uint64_t power = 1;
  for (size_t i = 0; i < exponent; ++i) {
    power *= base;
  }
  return power;
}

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

// A whole number of any length; past 2^40, far above any 32-bit ratio term
// and far from overflow, it stops growing, so that a long one is refused as
// too large rather than as no number.
bool ParseWhole(std::string_view text, uint64_t* value) {
  constexpr uint64_t kCeiling = uint64_t{1} << 40;
  if (text.empty()) {
    return false;
  }
  uint64_t number = 0;
  for (char c : text) {
    if (!IsDigit(c)) {
      return false;
    }
    number = std::min(number * 10 + static_cast<uint64_t>(c - '0'), kCeiling);
  }
  *value = number;
  return true;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.append(text);
  quoted.append("\"");
  return quoted;
}

NumberForm ParseFixed(std::string_view text, Fixed* value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // The whole part stops growing past 40000, which no Fixed reaches.
  uint64_t whole = 0;
  size_t wholeDigits = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at, ++wholeDigits) {
    whole = std::min<uint64_t>(whole * 10 + uint64_t(text[at] - '0'), 40000);
  }
  uint64_t fraction = 0;  // the first digits after the point, at most 17
  size_t fractionDigits = 0;
  size_t fractionSeen = 0;
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at, ++fractionSeen) {
      if (fractionDigits < kDecidingFractionDigits) {
        fraction = fraction * 10 + uint64_t(text[at] - '0');
        ++fractionDigits;
      }
    }
  }
  if (at != text.size() || wholeDigits + fractionSeen == 0) {
    return NumberForm::kMalformed;
  }
  // fraction / 10^n in units of 2^-16 is fraction * 2^16 / (2^n * 5^n):
  // for n <= 16 that is fraction * 2^(16-n) / 5^n, below 2^16 * 5^16 < 2^54;
  // for n = 17 it is fraction / (2 * 5^17), fraction below 10^17 < 2^57.
  uint64_t numerator = fraction;
  uint64_t denominator = 2 * PowerOf(5, kDecidingFractionDigits);
  if (fractionDigits <= 16) {
    numerator = fraction << (16 - fractionDigits);
    denominator = PowerOf(5, fractionDigits);
  }
  uint64_t units = numerator / denominator;
  if (2 * (numerator % denominator) >= denominator) {
    ++units;  // nearest, a tie away from zero
  }
  const uint64_t magnitude = whole * 65536 + units;
  if (magnitude > (negative ? kFixedUnitsBelowZero : kFixedUnitsAboveZero)) {
    return NumberForm::kOutsideFixed;
  }
  *value = static_cast<Fixed>(negative ? -static_cast<int64_t>(magnitude)
                                       : static_cast<int64_t>(magnitude));
  return NumberForm::kFixed;
}

bool ParseColor(std::string_view text, Pixel8* color) {
  // The basic colour names, as the web's sixteen, with grey, cyan, magenta
  // and orange besides.
  static constexpr struct {
    const char* name;
    uint8_t red, green, blue;
  } kNamed[] = {
      {"black", 0, 0, 0},       {"white", 255, 255, 255},
      {"red", 255, 0, 0},       {"green", 0, 128, 0},
      {"lime", 0, 255, 0},      {"blue", 0, 0, 255},
      {"yellow", 255, 255, 0},  {"cyan", 0, 255, 255},
      {"aqua", 0, 255, 255},    {"magenta", 255, 0, 255},
      {"fuchsia", 255, 0, 255}, {"grey", 128, 128, 128},
      {"gray", 128, 128, 128},  {"silver", 192, 192, 192},
      {"maroon", 128, 0, 0},    {"olive", 128, 128, 0},
      {"navy", 0, 0, 128},      {"purple", 128, 0, 128},
      {"teal", 0, 128, 128},    {"orange", 255, 165, 0},
  };
  const std::string word = LowerCase(text);
  for (const auto& named : kNamed) {
    if (word == named.name) {
      *color = Pixel8{0, named.red, named.green, named.blue};
      return true;
    }
  }
  const bool hash = !text.empty() && text.front() == '#';
  if (hash) {
    text.remove_prefix(1);
  }
  // #RGB stands for #RRGGBB, each digit doubled.
  const bool shortForm = hash && text.size() == 3;
  if (text.size() != 6 && !shortForm) {
    return false;
  }
  uint8_t bytes[3];
  for (size_t i = 0; i < 3; ++i) {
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

bool ParseRatio(std::string_view text, Ratio* ratio, std::string* why) {
  const size_t slash = text.find('/');
  uint64_t numerator = 0;
  uint64_t denominator = 0;
  if (slash == std::string_view::npos ||
      !ParseWhole(text.substr(0, slash), &numerator) ||
      !ParseWhole(text.substr(slash + 1), &denominator)) {
    *why = "not a ratio N/D of whole numbers, as 1/2";
    return false;
  }
  if (numerator == 0 || denominator == 0) {
    *why = "N and D must both be positive";
    return false;
  }
  if (numerator > denominator) {
    *why = "N must not exceed D: the host only ever reduces";
    return false;
  }
  if (denominator > UINT32_MAX || numerator > INT32_MAX) {
    *why = "too large for the host's 32-bit ratio";
    return false;
  }
  ratio->numerator = static_cast<int32_t>(numerator);
  ratio->denominator = static_cast<uint32_t>(denominator);
  return true;
}

bool ParsePercent(std::string_view text, int32_t* percent) {
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), IsDigit)) {
    return false;
  }
  *percent = (text[0] - '0');
  for (size_t i = 1; i < text.size(); ++i) {
    *percent = *percent * 10 + (text[i] - '0');
  }
  return *percent <= 100;
}

std::string FixedText(Fixed value, int digits) {
  // A Fixed is exact in a double, and printf rounds that exactly.
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", std::clamp(digits, 0, 10),
                value / 65536.0);
  return text;
}

std::string ShortFixedText(Fixed value, int digits, int leastDigits) {
  std::string text = FixedText(value, digits);
  const size_t point = text.find('.');
  if (point == std::string::npos) {
    return text;
  }
  const size_t least =
      point + 1 + static_cast<size_t>(std::max(leastDigits, 0));
  while (text.size() > least && text.back() == '0') {
    text.pop_back();
  }
  if (text.back() == '.') {
    text.pop_back();
  }
  return text;
}

std::string ColorText(Pixel8 color) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", color.red, color.green,
                color.blue);
  return text;
}

std::string NotAColor(const std::string& given, bool withExample) {
  return given +
         ": not a colour; give #RGB, #RRGGBB or RRGGBB in "
         "hexadecimal " +
         (withExample ? "(as FF8000) " : "") +
         "or a colour name (white, black, red, ...)";
}

}  // namespace devhost
