// The settings of devhost's effect commands as one JSON object, keyed by the
// options' own names, so that the page, the command line and a settings
// file use the same words:
//
//   {"angle": 45, "blur": 8, "direction": "up", "highlight-color": "#ffe0a0"}
//
// A value is the option's text as a string, or a number for the options that
// take one; "side-by-side" is true or false. Text to values only: no files.
#pragma once

#include <string>
#include <string_view>

#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/effect_options.h"

namespace devhost {

// The effect's options and the composite's, as typed; unset when not given.
struct SettingsOptionText {
  EffectOptionText effect;
  CompositeOptionText composite;
};

// Reads a JSON object of settings. A key that is no option's name, a value of
// the wrong kind or text that is not JSON is refused: false with *why, one
// line naming the key.
bool ParseSettingsJson(std::string_view text, SettingsOptionText* settings,
                       std::string* why);

// The given settings as one JSON object, in the options' order; numbers as
// JSON numbers where the text is one.
std::string SettingsJson(const SettingsOptionText& settings);

// Every key ParseSettingsJson takes, in order.
std::vector<std::string> SettingsKeys();

// The settings as devhost writes them into a PNG's "Settings" text:
// name=value words one space apart ("angle=120 depth=5 ... downsample=1/1
// highlight-color=#ffffff ..."), a sheet's after what varies from tile to
// tile ("varies blur=2,5; ..."), whose options are left unset. False with
// *why, one line naming the word.
bool ParseSettingsWords(std::string_view text, SettingsOptionText* settings,
                        std::string* why);

// What a command takes from a settings file: every setting of `from` whose
// slot in *into is still unset (the command line wins), except the colour
// and the side unless `colorAndSide`, the composite's unless `composite`,
// and the option named `skip` (the one a sheet varies).
void FillUnsetSettings(const SettingsOptionText& from, bool colorAndSide,
                       bool composite, const std::string& skip,
                       SettingsOptionText* into);

}  // namespace devhost
