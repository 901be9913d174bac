#include "devhost/tool/options/composite_options.h"

#include "devhost/tool/options/amount_text.h"
#include "devhost/tool/options/value_text.h"

namespace devhost {
namespace {

// Each option's name and its one line when the text is refused.
bool ColorOption(const std::optional<std::string>& given, const char* name,
                 Pixel8* value, std::string* why) {
  if (!given.has_value()) {
    return true;
  }
  if (!ParseColor(*given, value)) {
    *why = NotAColor(std::string("--") + name + " " + *given, false);
    return false;
  }
  value->alpha = 255;
  return true;
}

bool ModeOption(const std::optional<std::string>& given, const char* name,
                BlendMode* value, std::string* why) {
  if (given.has_value() && !ParseBlendMode(*given, value)) {
    *why = std::string("--") + name + " " + *given +
           ": not a mode; choose normal, screen or multiply";
    return false;
  }
  return true;
}

bool PercentOption(const std::optional<std::string>& given, const char* name,
                   int32_t* value, std::string* why) {
  std::string rule;
  if (given.has_value() && !ParseOpacity(*given, value, &rule)) {
    *why = std::string("--") + name + " " + *given + ": " + rule;
    return false;
  }
  return true;
}

}  // namespace

bool ParseBlendMode(std::string_view text, BlendMode* mode) {
  const std::string word = LowerCase(text);
  for (BlendMode m :
       {BlendMode::kNormal, BlendMode::kScreen, BlendMode::kMultiply}) {
    if (word == BlendModeWord(m)) {
      *mode = m;
      return true;
    }
  }
  return false;
}

const char* BlendModeWord(BlendMode mode) {
  switch (mode) {
    case BlendMode::kScreen:
      return "screen";
    case BlendMode::kMultiply:
      return "multiply";
    case BlendMode::kNormal:
      break;
  }
  return "normal";
}

bool ParseBackground(std::string_view text, Background* background) {
  const std::string word = LowerCase(text);
  if (word == "checker") {
    *background = Background{Background::kChecker, {}};
    return true;
  }
  if (word == "none") {
    *background = Background{Background::kNone, {}};
    return true;
  }
  Pixel8 color{};
  if (!ParseColor(text, &color)) {
    return false;
  }
  color.alpha = 255;
  *background = Background{Background::kColor, color};
  return true;
}

bool ParseCompositeOptions(const CompositeOptionText& text,
                           CompositeSettings* settings, std::string* why) {
  CompositeSettings result;
  if (!ColorOption(text.highlightColor, "highlight-color",
                   &result.highlightColor, why) ||
      !ColorOption(text.shadowColor, "shadow-color", &result.shadowColor,
                   why) ||
      !ModeOption(text.highlightMode, "highlight-mode", &result.highlightMode,
                  why) ||
      !ModeOption(text.shadowMode, "shadow-mode", &result.shadowMode, why) ||
      !PercentOption(text.highlightOpacity, "highlight-opacity",
                     &result.highlightOpacity, why) ||
      !PercentOption(text.shadowOpacity, "shadow-opacity",
                     &result.shadowOpacity, why)) {
    return false;
  }
  if (text.background.has_value() &&
      !ParseBackground(*text.background, &result.background)) {
    *why = "--background " + *text.background +
           ": not a background; give checker, none or a colour";
    return false;
  }
  *settings = result;
  return true;
}

std::string CompositeText(const CompositeSettings& c) {
  const std::string background =
      c.background.kind == Background::kChecker ? "checker"
      : c.background.kind == Background::kNone  ? "none"
                                                : ColorText(c.background.color);
  return "highlight-color=" + ColorText(c.highlightColor) +
         " highlight-mode=" + BlendModeWord(c.highlightMode) +
         " highlight-opacity=" + std::to_string(c.highlightOpacity) +
         " shadow-color=" + ColorText(c.shadowColor) +
         " shadow-mode=" + BlendModeWord(c.shadowMode) +
         " shadow-opacity=" + std::to_string(c.shadowOpacity) +
         " background=" + background;
}

}  // namespace devhost
