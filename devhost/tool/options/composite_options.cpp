/*
 * Turns the text of the composite's options into CompositeSettings, and settings back into text. A
 * row of the table joins an option's name and help to the member that holds its text and to a
 * function that parses the text into one settings field. ParseCompositeOptions walks the rows over
 * a default CompositeSettings, so an option left out keeps its default, and hands the result over
 * only when each given text was accepted. Words are matched in lower case.
 */
#include "devhost/tool/options/composite_options.h"

#include "devhost/tool/options/amount_text.h"
#include "devhost/tool/options/value_text.h"

namespace devhost {
namespace {

bool ColorOption(const std::string& given, const char* name, Pixel8* value,
                 std::string* why) {
  if (!ParseColor(given, value)) {
    *why = NotAColor(std::string("--") + name + " " + given, false);
    return false;
  }
  // Alpha is set here whatever the parser left in it: an option's colour is opaque, and its
  // strength comes from the separate opacity setting.
  value->alpha = 255;
  return true;
}

bool ModeOption(const std::string& given, const char* name, BlendMode* value,
                std::string* why) {
  if (!ParseBlendMode(given, value)) {
    *why = std::string("--") + name + " " + given +
           ": not a mode; choose normal, screen or multiply";
    return false;
  }
  return true;
}

bool PercentOption(const std::string& given, const char* name, int32_t* value,
                   std::string* why) {
  std::string rule;
  // ParseOpacity's own rule is kept in a local, so that a text with a colon can get the keyframe
  // message instead. "0.75" becomes 75 * 100 / 100 = 75, while "0.755" leaves 500 over from 75500
  // / 1000 and is refused.
  if (!ParseOpacity(given, value, &rule)) {
    *why = std::string("--") + name + " " + given + ": " +
           (given.find(':') != std::string::npos
                ? "keyframes animate a batch's frames; give one value here"
                : rule);
    return false;
  }
  return true;
}

// The name is unused, as the message spells out --background, but the parameter keeps the
// signature in line with the other parsers.
bool BackgroundOption(const std::string& given, const char*, Background* value,
                      std::string* why) {
  if (!ParseBackground(given, value)) {
    *why = "--background " + given +
           ": not a background; give checker, none or a colour";
    return false;
  }
  return true;
}

// Each kind of value into its field of the settings.
template <Pixel8 CompositeSettings::*field>
bool ColorInto(const std::string& text, const char* name,
               CompositeSettings* settings, std::string* why) {
  // The field is a template argument, so each instance is a plain function that fits the row's
  // `apply` pointer, which has no room for captured state.
  return ColorOption(text, name, &(settings->*field), why);
}

template <BlendMode CompositeSettings::*field>
bool ModeInto(const std::string& text, const char* name,
              CompositeSettings* settings, std::string* why) {
  return ModeOption(text, name, &(settings->*field), why);
}

template <int32_t CompositeSettings::*field>
bool PercentInto(const std::string& text, const char* name,
                 CompositeSettings* settings, std::string* why) {
  return PercentOption(text, name, &(settings->*field), why);
}

bool BackgroundInto(const std::string& text, const char* name,
                    CompositeSettings* settings, std::string* why) {
  return BackgroundOption(text, name, &settings->background, why);
}

}  // namespace

// The defaults named in the help are plain text; the ones in force come from CompositeSettings, so
// a change there must be repeated here.
const CompositeOption kCompositeOptions[] = {
    {"highlight-color", "COLOR",
     "the highlight's colour (a name, #RGB, #RRGGBB or rgb(R,G,B), as "
     "--color); default white",
     &CompositeOptionText::highlightColor,
     ColorInto<&CompositeSettings::highlightColor>},
    {"shadow-color", "COLOR", "the shadow's colour; default black",
     &CompositeOptionText::shadowColor,
     ColorInto<&CompositeSettings::shadowColor>},
    {"highlight-mode", "MODE",
     "how the highlight is laid over: normal, screen or multiply; default "
     "screen (it can only lighten)",
     &CompositeOptionText::highlightMode,
     ModeInto<&CompositeSettings::highlightMode>},
    {"shadow-mode", "MODE",
     "how the shadow is laid over: normal, screen or multiply; default "
     "multiply (it can only darken)",
     &CompositeOptionText::shadowMode,
     ModeInto<&CompositeSettings::shadowMode>},
    {"highlight-opacity", "PERCENT",
     "the highlight's opacity: a percentage from 0 to 100 (75 or 75%) or a "
     "fraction of 1 (0.75); default 75",
     &CompositeOptionText::highlightOpacity,
     PercentInto<&CompositeSettings::highlightOpacity>},
    {"shadow-opacity", "PERCENT",
     "the shadow's opacity, as the highlight's; default 75",
     &CompositeOptionText::shadowOpacity,
     PercentInto<&CompositeSettings::shadowOpacity>},
    {"background", "COLOR|checker|none",
     "behind the layer: checker (grey and white squares, so that "
     "transparency shows), none (left transparent) or a colour; default "
     "checker",
     &CompositeOptionText::background, BackgroundInto},
};
// Counted here because the header declares the array without its size, which leaves other files
// unable to use sizeof on it.
const size_t kCompositeOptionCount =
    sizeof(kCompositeOptions) / sizeof(kCompositeOptions[0]);

// The words come from BlendModeWord, so reading and writing cannot disagree. A new mode needs a
// place in this list, in that switch and in ModeOption's message.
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
    // Normal leaves the switch for the shared return, which also answers for a value outside the
    // three.
    case BlendMode::kNormal:
      break;
  }
  return "normal";
}

// The two words are tried before the colours, so neither reaches ParseColor. On failure
// *background is left as it was.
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
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    const CompositeOption& option = kCompositeOptions[i];
    const std::optional<std::string>& given = text.*option.text;
    // Stops at the first refused text in table order, with *why from that row; *settings is then
    // still untouched.
    if (given.has_value() && !option.apply(*given, option.name, &result, why)) {
      return false;
    }
  }
  *settings = result;
  return true;
}

// The names are spelled out here and not taken from the table, so a renamed option must be changed
// in both. Opacities are written without a point, which ParseOpacity reads as percent: "1" is 1%,
// where "1.0" would be 100%.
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
