/*
 * Builds the line that describes one declared parameter. DescribeParam starts the string with the
 * quoted name, then the record's kind decides which member of its value is read and which helper
 * appends the rest to that same string. Nothing is rejected: a default outside the choices, a
 * wrong choice count or an unknown kind is shown in the line.
 */
#include "devhost/tool/options/param_description.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "devhost/tool/options/choice_words.h"
#include "devhost/tool/options/value_text.h"

namespace devhost {
namespace {

// Texts are built by appending pieces to one string (chains of string
// temporaries draw a false overlap warning from GCC 12 at -O3).
void Append(std::string* text, std::initializer_list<std::string_view> parts) {
  // The parts are only views. A temporary such as a std::to_string result lives until the calling
  // statement ends, so it is still there to be copied.
  for (std::string_view part : parts) {
    text->append(part);
  }
}

void DescribeColor(const ParamColorValue& color, std::string* text) {
  char line[64];
  const Pixel8& value = color.defaultValue;
  std::snprintf(line, sizeof(line), "colour, default #%02X%02X%02X alpha %u",
                value.red, value.green, value.blue, value.alpha);
  text->append(line);
}

void DescribeSlider(const ParamSliderValue& slider, std::string* text) {
  // Only the number of decimals is clamped. A declared precision of 12 formats the values with 10
  // decimals, yet the line still ends in "precision 12".
  const int digits = std::clamp<int>(slider.precision, 0, 10);
  Append(text, {"slider, default ", FixedText(slider.defaultValue, digits),
                ", accepted ", FixedText(slider.acceptedMin, digits), " to ",
                FixedText(slider.acceptedMax, digits), ", slider ",
                FixedText(slider.sliderMin, digits), " to ",
                FixedText(slider.sliderMax, digits), ", precision ",
                std::to_string(slider.precision)});
}

void DescribePopup(const ParamPopupValue& popup, std::string* text) {
  const std::vector<std::string> choices = SplitChoices(popup.choiceNames);
  Append(text, {"popup, default ", std::to_string(popup.defaultChoice), " "});
  // Choices count from 1, so default 2 reads choices[1]. Testing >= 1 first keeps zero and
  // negative defaults away from the unsigned cast and the index.
  if (popup.defaultChoice >= 1 &&
      static_cast<size_t>(popup.defaultChoice) <= choices.size()) {
    text->append(Quoted(choices[static_cast<size_t>(popup.defaultChoice) - 1]));
  } else {
    text->append("(no such choice)");
  }
  text->append(", choices");
  for (size_t i = 0; i < choices.size(); ++i) {
    Append(text, {i == 0 ? " " : ", ", std::to_string(i + 1), " "});
    text->append(Quoted(choices[i]));
  }
  if (choices.empty()) {
    text->append(" none");
  }
  // The declared count appears only when it disagrees with the names found: three names with a
  // count of 4 add " (declared count 4)". A negative count is caught before the cast.
  if (popup.choiceCount < 0 ||
      static_cast<size_t>(popup.choiceCount) != choices.size()) {
    Append(text, {" (declared count ", std::to_string(popup.choiceCount), ")"});
  }
}

}  // namespace

std::string DescribeParam(const ParamRecord& record) {
  std::string text = Quoted(ParamName(record));
  text.append(" ");
  switch (record.kind) {
    case kParamColor:
      DescribeColor(record.value.color, &text);
      break;
    case kParamAngle:
      // As few digits as show it to 1/100000 of a degree.
      Append(&text, {"angle, default ",
                     ShortFixedText(record.value.angle.defaultValue, 5, 1),
                     " degrees"});
      break;
    case kParamSlider:
      DescribeSlider(record.value.slider, &text);
      break;
    case kParamPopup:
      DescribePopup(record.value.popup, &text);
      break;
    // For a kind not handled above, only its number is shown and the value is left unread.
    default:
      Append(&text, {"kind ", std::to_string(record.kind)});
      break;
  }
  return text;
}

}  // namespace devhost
