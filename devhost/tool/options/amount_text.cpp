#include "devhost/tool/options/amount_text.h"

#include <numeric>

#include "devhost/tool/options/value_text.h"

namespace devhost {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal: digits, an optional point and digits, at least one digit
// in all. Its value is digits / 10^places, the digits counted as one whole
// number (at most 9 of them, so that 10^places and the number stay within
// 32 bits).
struct Decimal {
  uint64_t digits = 0;
  uint32_t places = 0;  // digits after the point
  bool point = false;
};

bool ParseDecimal(std::string_view text, Decimal* decimal) {
  Decimal result;
  size_t count = 0;
  for (char c : text) {
    if (c == '.' && !result.point) {
      result.point = true;
      continue;
    }
    if (!IsDigit(c)) {
      return false;
    }
    // Leading zeros do not count towards the limit.
    if (result.digits != 0 || c != '0') {
      ++count;
    }
    if (count > 9) {
      return false;
    }
    result.digits = result.digits * 10 + uint64_t(c - '0');
    result.places += result.point ? 1 : 0;
    if (result.places > 9) {
      return false;
    }
  }
  if (text.empty() || text == ".") {
    return false;
  }
  *decimal = result;
  return true;
}

uint64_t TenTo(uint32_t exponent) {
  uint64_t power = 1;
  for (uint32_t i = 0; i < exponent; ++i) {
    power *= 10;
  }
  return power;
}

}  // namespace

bool ParseOpacity(std::string_view text, int32_t* percent, std::string* why) {
  const bool percentSign = !text.empty() && text.back() == '%';
  if (percentSign) {
    text.remove_suffix(1);
  }
  Decimal decimal;
  if (!ParseDecimal(text, &decimal)) {
    *why =
        "not an opacity; give a percentage (75 or 75%) or a fraction of 1 "
        "(0.75)";
    return false;
  }
  if (percentSign || !decimal.point) {
    if (decimal.point) {
      *why = "give a whole percentage, as 75%";
      return false;
    }
    if (decimal.digits > 100) {
      *why = "above 100%";
      return false;
    }
    *percent = static_cast<int32_t>(decimal.digits);
    return true;
  }
  // A fraction: digits / 10^places, at most 1, in whole hundredths.
  const uint64_t scale = TenTo(decimal.places);
  if (decimal.digits > scale) {
    *why = "a fraction above 1; give 0 to 1 (as 0.75) or a percentage";
    return false;
  }
  const uint64_t hundredths = decimal.digits * 100;
  if (hundredths % scale != 0) {
    *why =
        "opacities are whole percentages; give at most two digits after "
        "the point";
    return false;
  }
  *percent = static_cast<int32_t>(hundredths / scale);
  return true;
}

bool ParseReduction(std::string_view text, Ratio* ratio, std::string* why) {
  if (text.find('/') != std::string_view::npos) {
    return ParseRatio(text, ratio, why);
  }
  const bool percentSign = !text.empty() && text.back() == '%';
  if (percentSign) {
    text.remove_suffix(1);
  }
  Decimal decimal;
  if (!ParseDecimal(text, &decimal) || (!percentSign && !decimal.point)) {
    *why =
        "not a ratio N/D of whole numbers (as 1/2), a percentage (50%) or "
        "a fraction (0.5)";
    return false;
  }
  // The value is digits / 10^places (over another 100 for a percentage):
  // below 10^9 over at most 10^11.
  uint64_t numerator = decimal.digits;
  uint64_t denominator = TenTo(decimal.places) * (percentSign ? 100 : 1);
  if (numerator == 0) {
    *why = "must be above 0";
    return false;
  }
  if (numerator > denominator) {
    *why = percentSign ? "above 100%: the host only ever reduces"
                       : "above 1: the host only ever reduces";
    return false;
  }
  const uint64_t common = std::gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  if (denominator > UINT32_MAX) {
    *why = "too fine for the host's 32-bit ratio";
    return false;
  }
  ratio->numerator = static_cast<int32_t>(numerator);
  ratio->denominator = static_cast<uint32_t>(denominator);
  return true;
}

}  // namespace devhost
