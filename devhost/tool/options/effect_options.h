// The effect's options on devhost's command line, and how their text becomes
// the values of a render. The options only name the parameters; what each
// one accepts (its default, its range, its choices) devhost learns as the
// host does, from the records the plug-in declared at parameter setup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

// One option per declared parameter, in the plug-in's parameter order (the
// input layer, parameter 0, has none).
// The parameter's kind and where its value goes are kParamSlots' (the same
// index).
struct EffectOption {
  const char* name;       // the option is --name
  const char* valueName;  // as --help shows it: --depth N
  const char* help;
};

enum EffectOptionIndex : size_t {
  kOptionColor,
  kOptionAngle,
  kOptionDepth,
  kOptionBlur,
  kOptionDirection,
  kOptionStyle,
  kOptionShow,
  kEffectOptionCount,
};
static_assert(kEffectOptionCount == kParamSlotCount);

extern const EffectOption kEffectOptions[kEffectOptionCount];

// The option's --help line: what the parameter does, then its default and
// its range or choices from the declared records; without them (the
// plug-in could not be loaded), a pointer to devhost info. The popups'
// choice names must still be alive.
std::string OptionHelp(size_t index, const std::vector<ParamRecord>* declared);

// What the user typed; unset when an option was not given.
struct EffectOptionText {
  std::optional<std::string> values[kEffectOptionCount];
  std::optional<std::string> downsample;  // N/D in both directions
  std::optional<std::string> downsampleX;
  std::optional<std::string> downsampleY;
  std::optional<std::string> scale;      // N/D: the layer reduced first
  std::optional<std::string> alphaFrom;  // "alpha" or "luminance"
  // --keep-size: the output cut to the layer's own size and place.
  bool keepSize = false;
};

// One option's text once its form is known to be right.
struct ParsedOption {
  bool given = false;
  std::string text;  // as typed, for messages
  Fixed number = 0;  // an angle or a slider
  Pixel8 color{};    // a colour: red, green and blue (alpha left 0)
  std::string word;  // a popup: the choice word as typed
};

struct ParsedEffectOptions {
  ParsedOption values[kEffectOptionCount];
  Ratio downsampleX;  // 1/1 unless given
  Ratio downsampleY;
  // --scale: the layer is reduced to this ratio before the render, which
  // is then told so (both downsample ratios are the scale).
  bool scaled = false;
  Ratio scale;
  // --alpha-from luminance: the layer's alpha made from its brightness
  // before the render, for a layer without transparency.
  bool alphaFromLuminance = false;
  bool keepSize = false;  // --keep-size
};

// Checks the form of every given option, before the plug-in is asked
// anything. False with *why, one line that names the option.
bool ParseEffectOptions(const EffectOptionText& text,
                        ParsedEffectOptions* parsed, std::string* why);

// Empty when the declared records are still the seven parameters that the
// options set, in their order, with their kinds and names; otherwise one
// line saying what differs.
std::string CheckDeclaredParams(const std::vector<ParamRecord>& declared);

struct EffectSettings {
  ParamValues values;
  Ratio downsampleX;
  Ratio downsampleY;
  // --scale: the layer was reduced to downsampleX (= downsampleY) first, so
  // the settings say scale=N/D rather than the downsample a full-size layer
  // would be rendered with.
  bool scaled = false;
  // --alpha-from luminance: the layer's alpha was made from its brightness.
  bool alphaFromLuminance = false;
  // --keep-size: the output is cut to the layer's own size and place (what
  // the relief draws outside the layer is dropped).
  bool keepSize = false;
};

// The values of a render: the declared defaults, with each given option put
// in its place after the check against the declared range or choices. False
// with *why, one line. The popups' choice names must still be alive (before
// global setdown).
bool ApplyEffectOptions(const std::vector<ParamRecord>& declared,
                        const ParsedEffectOptions& parsed,
                        EffectSettings* settings, std::string* why);

// The settings as options would give them, one line of name=value words
// ("color=#ffffff angle=120 ... downsample=1/1", or scale=N/D for a layer
// reduced first, alpha-from=luminance where that is where the alpha
// came from, and keep-size=on for an output cut to the layer); a colour or a
// side that a command sets itself is left out when `withColorAndSide` is false.
std::string SettingsText(const std::vector<ParamRecord>& declared,
                         const EffectSettings& settings, bool withColorAndSide);

}  // namespace devhost
