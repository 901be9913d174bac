// Animated settings: a numeric option given as keyframes, frame number and
// value, "1:0,24:360" on the command line and {"1": 0, "24": 360} in a
// settings file. Between two keys the value goes linearly from one to the
// other; before the first key it is the first's, after the last the
// last's. A batch takes each frame's values at that frame's number. Text
// to values only: no files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/options/settings_json.h"

namespace devhost {

struct Keyframe {
  uint32_t frame = 0;
  Fixed value = 0;
};

// Whether an option's text is keyframes rather than one value (it holds a
// ':', which no single value does).
bool IsKeyframes(std::string_view text);

// "F:V,F:V,..." with whole frame numbers and decimal values, into keys in
// frame order. False with *why, a phrase naming what is wrong.
bool ParseKeyframes(std::string_view text, std::vector<Keyframe>* keys,
                    std::string* why);

// The value at `frame`: linear between the keys on either side, rounded to
// the nearest Fixed (a tie goes on toward the next key), worked in whole
// numbers so that every build gives the same; held outside the keys.
// `keys` is not empty.
Fixed KeyframeValue(const std::vector<Keyframe>& keys, uint32_t frame);

// The options that take keyframes: the effect's numbers (angle, depth,
// blur) and the composite's (the two opacities, whole percentages).
struct AnimatableOption {
  const char* name;  // the option is --name, the settings file's key name
  std::optional<std::string>* (*slot)(SettingsOptionText* settings);
  bool whole;  // its values are whole numbers (an opacity)
};
extern const AnimatableOption kAnimatableOptions[];
extern const size_t kAnimatableOptionCount;

// The animatable option of this settings file key, or null.
const AnimatableOption* AnimatableOptionNamed(std::string_view name);

// Whether any option of `settings` is given as keyframes.
bool HasKeyframes(const SettingsOptionText& settings);

// Every option given as keyframes checked for its form, and, of an option
// that does not take keyframes, none given so. False with *why, one line
// naming the option.
bool CheckKeyframes(const SettingsOptionText& settings, std::string* why);

// The frame numbers of every key of every option, in order, each once: the
// frames at which a batch checks the values against their ranges (the
// values between keys lie between theirs).
std::vector<uint32_t> KeyframeNumbers(const SettingsOptionText& settings);

// `settings` with each option given as keyframes replaced by its value at
// `frame`, as the option would be typed ("172.17391", or a whole number
// for an opacity). The settings must have passed CheckKeyframes.
SettingsOptionText SettingsAtFrame(const SettingsOptionText& settings,
                                   uint32_t frame);

}  // namespace devhost
