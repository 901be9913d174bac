// The composite's own options: the colours, modes and opacities of the two
// sides and the background, from text to CompositeSettings. No I/O.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "devhost/tool/image/composite.h"

namespace devhost {

// The composite's own options, as typed; unset when not given.
struct CompositeOptionText {
  std::optional<std::string> highlightColor;
  std::optional<std::string> shadowColor;
  std::optional<std::string> highlightMode;
  std::optional<std::string> shadowMode;
  std::optional<std::string> highlightOpacity;
  std::optional<std::string> shadowOpacity;
  std::optional<std::string> background;
  bool sideBySide = false;
};

// One composite option: its name (--name), its value's name and help for
// --help, where its text goes, and how that text becomes a setting (false
// with *why, one line naming the option).
struct CompositeOption {
  const char* name;
  const char* valueName;
  const char* help;
  std::optional<std::string> CompositeOptionText::*text;
  bool (*apply)(const std::string& text, const char* name,
                CompositeSettings* settings, std::string* why);
};

// The composite's options, in the order --help lists them.
extern const CompositeOption kCompositeOptions[];
extern const size_t kCompositeOptionCount;

// "normal", "screen" or "multiply", in any case; false otherwise.
bool ParseBlendMode(std::string_view text, BlendMode* mode);
const char* BlendModeWord(BlendMode mode);

// "checker", "none" or a colour (ParseColor's forms); false otherwise.
bool ParseBackground(std::string_view text, Background* background);

// The settings the options give, the defaults where one is not given.
// False with *why, one line that names the option.
bool ParseCompositeOptions(const CompositeOptionText& text,
                           CompositeSettings* settings, std::string* why);

// The settings as options would give them, one line of name=value words.
std::string CompositeText(const CompositeSettings& settings);

// What of a composite a picture shows: the page's views, and the files
// devhost composite writes for them.
enum class CompositeView {
  kComposite,   // the composite, as devhost composite writes it
  kHighlight,   // the highlight side over mid grey
  kShadow,      // the shadow side over mid grey
  kSideBySide,  // the captioned row (no offset: it holds the layer nowhere)
  kLayer,       // the layer alone where it lies, over the background
};

}  // namespace devhost
