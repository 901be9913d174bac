/*
 * Compares the settings in force with what the plug-in declares and returns a line of advice or an
 * empty string, which PrintNote drops, so that a caller can pass the result straight on.
 */
#include "devhost/tool/commands/default_notes.h"

#include <cstdio>

#include "devhost/tool/options/choice_words.h"

namespace devhost {

std::string DirectionNote(const std::vector<ParamRecord>& declared,
                          const EffectSettings& settings, bool given) {
  if (given || declared.size() <= kOptionDirection) {
    return "";
  }
  const ParamRecord& direction = declared[kOptionDirection];
  const int32_t down = ChoiceNumber(direction, "down");
  // A 0 counts as no choice named down. The declared default is compared too, because the text
  // calls down the plug-in's default and would be untrue for one that starts elsewhere.
  if (down == 0 || settings.values.direction != down ||
      direction.value.popup.defaultChoice != down) {
    return "";
  }
  return "Direction is down, the plug-in's default: the bevel looks sunken; "
         "--direction up looks raised";
}

std::string WhiteNote(const std::vector<ParamRecord>& declared,
                      const EffectSettings& settings, bool given) {
  if (given || declared.size() <= kOptionColor) {
    return "";
  }
  const Pixel8 color = settings.values.color;
  if (color.red != 255 || color.green != 255 || color.blue != 255) {
    return "";
  }
  return "the colour is white, the plug-in's default: over white or a light "
         "background the render looks blank; give --color, or see devhost "
         "composite for the finished bevel";
}

void PrintNote(const std::string& note) {
  if (!note.empty()) {
    std::fprintf(stderr, "note: %s\n", note.c_str());
  }
}

}  // namespace devhost
