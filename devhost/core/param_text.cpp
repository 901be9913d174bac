/*
 * Turns one parameter record into a single piece of text: the quoted name, then a description
 * picked by the record's kind. DescribeParam owns the string and passes it down to helpers that
 * only append, so the order of the calls is the order of the words. Fixed values become decimal
 * text on the way, and a popup's names are first split out of one bar-separated string. Nothing is
 * kept between calls.
 */
#include "devhost/core/param_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace devhost {
namespace {

// Texts are built by appending pieces to one string (chains of string
// temporaries draw a false overlap warning from GCC 12 at -O3).
void Append(std::string* text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    text->append(part);
  }
}

// A Fixed is exact in a double, and printf rounds that exactly.
std::string Decimal(Fixed value, int digits) {
  // Room for the widest case: a sign, five whole digits, the point and the 10 decimals
  // DescribeSlider may ask for.
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", digits, value / 65536.0);
  return text;
}

// The angle with as few digits as show it to 1/100000 of a degree.
std::string Degrees(Fixed value) {
  std::string text = Decimal(value, 5);
  // One digit stays after the point, which also ends the loop: 0x780000 gives 120.00000 and leaves
  // 120.0.
  while (text.back() == '0' && text[text.size() - 2] != '.') {
    text.pop_back();
  }
  return text;
}

std::vector<std::string> Choices(const char* names) {
  std::vector<std::string> choices;
  if (names == nullptr) {
    return choices;
  }
  const char* start = names;
  for (const char* at = names;; ++at) {
    // The terminator closes a piece just as a bar does, so the last name is kept; A||B gives three
    // names, the middle one empty.
    if (*at == '|' || *at == '\0') {
      choices.emplace_back(start, at);
      if (*at == '\0') {
        break;
      }
      start = at + 1;
    }
  }
  return choices;
}

void AppendQuoted(std::string* text, std::string_view quoted) {
  Append(text, {"\"", quoted, "\""});
}

void DescribeColor(const ParamColorValue& color, std::string* text) {
  char line[64];
  const Pixel8& value = color.defaultValue;
  std::snprintf(line, sizeof(line), "colour, default #%02X%02X%02X alpha %u",
                value.red, value.green, value.blue, value.alpha);
  text->append(line);
}

void DescribeSlider(const ParamSliderValue& slider, std::string* text) {
  // Only the formatting is clamped; the text still ends with the declared precision, so 12 prints
  // ten decimals and says 12.
  const int digits = std::clamp<int>(slider.precision, 0, 10);
  Append(text, {"slider, default ", Decimal(slider.defaultValue, digits),
                ", accepted ", Decimal(slider.acceptedMin, digits), " to ",
                Decimal(slider.acceptedMax, digits), ", slider ",
                Decimal(slider.sliderMin, digits), " to ",
                Decimal(slider.sliderMax, digits), ", precision ",
                std::to_string(slider.precision)});
}

void DescribePopup(const ParamPopupValue& popup, std::string* text) {
  const std::vector<std::string> choices = Choices(popup.choiceNames);
  Append(text, {"popup, default ", std::to_string(popup.defaultChoice), " "});
  // Choices count from 1, so default 2 of Up|Down reads element 1. Zero, negative and too large
  // defaults must not reach the index.
  if (popup.defaultChoice >= 1 &&
      static_cast<size_t>(popup.defaultChoice) <= choices.size()) {
    AppendQuoted(text, choices[static_cast<size_t>(popup.defaultChoice) - 1]);
  } else {
    text->append("(no such choice)");
  }
  text->append(", choices");
  for (size_t i = 0; i < choices.size(); ++i) {
    Append(text, {i == 0 ? " " : ", ", std::to_string(i + 1), " "});
    AppendQuoted(text, choices[i]);
  }
  if (choices.empty()) {
    text->append(" none");
  }
  // The declared count is mentioned only when it disagrees with the names actually found.
  if (popup.choiceCount < 0 ||
      static_cast<size_t>(popup.choiceCount) != choices.size()) {
    Append(text, {" (declared count ", std::to_string(popup.choiceCount), ")"});
  }
}

}  // namespace

std::string DescribeParam(const ParamRecord& record) {
  std::string text;
  AppendQuoted(
      &text,
      std::string_view(record.name, strnlen(record.name, sizeof(record.name))));
  text.append(" ");
  switch (record.kind) {
    case kParamColor:
      DescribeColor(record.value.color, &text);
      break;
    case kParamAngle:
      Append(&text, {"angle, default ",
                     Degrees(record.value.angle.defaultValue), " degrees"});
      break;
    case kParamSlider:
      DescribeSlider(record.value.slider, &text);
      break;
    case kParamPopup:
      DescribePopup(record.value.popup, &text);
      break;
    default:
      // An unknown kind shows its number, and no member of value is read.
      Append(&text, {"kind ", std::to_string(record.kind)});
      break;
  }
  return text;
}

}  // namespace devhost
