/*
 * Lets an option's text hold keyframes, such as "1:0,24:360", and works out the plain value for a
 * given frame. A colon marks such text, and kAnimatableOptions decides which options may have it.
 * CheckKeyframes should run first, because it reports the reason for bad text, while
 * KeyframeNumbers and SettingsAtFrame pass over it silently. SettingsAtFrame writes its values
 * back as text, so its result has the same form as typed options.
 */
#include "devhost/tool/options/keyframes.h"

#include <algorithm>
#include <set>

#include "devhost/tool/options/value_text.h"
#include "devhost/tool/report/printable.h"

namespace devhost {
namespace {

// The index is a template argument so that each option gets a plain function of its own, whose
// address can stand in the table; CompositeSlot does the same with a member pointer.
template <size_t kIndex>
std::optional<std::string>* EffectSlot(SettingsOptionText* settings) {
  return &settings->effect.values[kIndex];
}

template <std::optional<std::string> CompositeOptionText::*kText>
std::optional<std::string>* CompositeSlot(SettingsOptionText* settings) {
  return &(settings->composite.*kText);
}

// `text` in double quotes, then `rest` (built by appending: GCC 12 warns
// falsely of an overlap in "\"" + std::string(...) at -O3).
std::string QuotedThen(std::string_view text, std::string_view rest) {
  std::string line(1, '"');
  line.append(text);
  line.push_back('"');
  line.append(rest);
  return line;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// The options that hold a single value: the colours, the choices, the
// ratios and the background.
bool TakesNoKeyframes(const SettingsOptionText& settings, std::string* name) {
  // The pointers collected below lead into this copy and are good only until the function returns;
  // the name is handed out as a string of its own.
  SettingsOptionText copy = settings;
  std::vector<std::pair<std::string, const std::optional<std::string>*>> all;
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    all.emplace_back(kEffectOptions[i].name, &copy.effect.values[i]);
  }
  all.emplace_back("downsample", &copy.effect.downsample);
  all.emplace_back("downsample-x", &copy.effect.downsampleX);
  all.emplace_back("downsample-y", &copy.effect.downsampleY);
  all.emplace_back("scale", &copy.effect.scale);
  all.emplace_back("alpha-from", &copy.effect.alphaFrom);
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    all.emplace_back(kCompositeOptions[i].name,
                     &(copy.composite.*kCompositeOptions[i].text));
  }
  for (const auto& [option, text] : all) {
    // The list holds the animatable options too, and this lookup is what exempts them.
    if (AnimatableOptionNamed(option) == nullptr && text->has_value() &&
        IsKeyframes(**text)) {
      *name = option;
      return true;
    }
  }
  return false;
}

}  // namespace

// The last field is `whole`: true makes SettingsAtFrame round to a whole number, as for the two
// opacities.
const AnimatableOption kAnimatableOptions[] = {
    {"angle", EffectSlot<kOptionAngle>, false},
    {"depth", EffectSlot<kOptionDepth>, false},
    {"blur", EffectSlot<kOptionBlur>, false},
    {"highlight-opacity", CompositeSlot<&CompositeOptionText::highlightOpacity>,
     true},
    {"shadow-opacity", CompositeSlot<&CompositeOptionText::shadowOpacity>,
     true},
};
const size_t kAnimatableOptionCount =
    sizeof(kAnimatableOptions) / sizeof(kAnimatableOptions[0]);

const AnimatableOption* AnimatableOptionNamed(std::string_view name) {
  for (size_t i = 0; i < kAnimatableOptionCount; ++i) {
    if (name == kAnimatableOptions[i].name) {
      return &kAnimatableOptions[i];
    }
  }
  return nullptr;
}

// A colon anywhere is enough, so ":5" counts as keyframes and is then refused by ParseKeyframes
// for its empty frame.
bool IsKeyframes(std::string_view text) {
  return text.find(':') != std::string_view::npos;
}

// *keys is written only on success and then holds at least one key, in frame order with no frame
// twice. KeyframeValue depends on all three.
bool ParseKeyframes(std::string_view text, std::vector<Keyframe>* keys,
                    std::string* why) {
  std::vector<Keyframe> result;
  std::set<uint32_t> frames;
  size_t start = 0;
  // With <= the empty piece after a trailing comma is still read, so "1:0," is refused, and so is
  // empty text. The last piece sets start to size + 1, which ends the loop.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view key = text.substr(start, comma - start);
    start = comma + 1;
    const size_t colon = key.find(':');
    if (colon == std::string_view::npos) {
      *why = QuotedThen(
          key, " is not a keyframe; give FRAME:VALUE pairs, as 1:0,24:360");
      return false;
    }
    const std::string_view frame = key.substr(0, colon);
    const std::string_view value = key.substr(colon + 1);
    // The order keeps stoull from throwing: digits only, then at most 10 of them, which fit 64
    // bits. The comparison then stops 4294967296.
    if (!AllDigits(frame) || frame.size() > 10 ||
        std::stoull(std::string(frame)) > UINT32_MAX) {
      *why = QuotedThen(
          key, ": the frame must be a whole number from 0 to 4294967295");
      return false;
    }
    Keyframe keyframe;
    keyframe.frame = uint32_t(std::stoull(std::string(frame)));
    if (ParseFixed(value, &keyframe.value) != NumberForm::kFixed) {
      *why = QuotedThen(key, ": the value is not a number");
      return false;
    }
    // Compared as numbers, so "1:0,01:5" is refused as well. Distinct frames also keep the span in
    // KeyframeValue from being zero.
    if (!frames.insert(keyframe.frame).second) {
      *why = "frame " + std::to_string(keyframe.frame) + " has two keys";
      return false;
    }
    result.push_back(keyframe);
  }
  // Keys may be typed in any order; the search in KeyframeValue needs them ascending.
  std::sort(
      result.begin(), result.end(),
      [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
  *keys = std::move(result);
  return true;
}

// Before the first key and after the last the value holds still, so a single key gives one value
// for every frame. `keys` must not be empty.
Fixed KeyframeValue(const std::vector<Keyframe>& keys, uint32_t frame) {
  if (frame <= keys.front().frame) {
    return keys.front().value;
  }
  if (frame >= keys.back().frame) {
    return keys.back().value;
  }
  size_t after = 1;
  // Needs no bound, because the last key's frame is known to be greater. A frame that falls on an
  // inner key makes that key `from`, so done is 0 and its exact value comes back.
  while (keys[after].frame <= frame) {
    ++after;
  }
  const Keyframe& from = keys[after - 1];
  const Keyframe& to = keys[after];
  // from + (to - from) * done / span, the product worked as
  // (q * span + r) * done / span = q * done + r * done / span, so that no
  // step needs more than 64 bits.
  const int64_t delta = int64_t(to.value) - int64_t(from.value);
  // The step is worked without its sign, so rising and falling values round alike.
  const uint64_t magnitude = uint64_t(delta < 0 ? -delta : delta);
  const uint64_t span = uint64_t(to.frame) - from.frame;
  const uint64_t done = uint64_t(frame) - from.frame;
  // For 1:0,24:360 at frame 12, magnitude is 23592960, span 23 and done 11. Then q is 1025780, r
  // is 20 and part is 220, so step is 11283580 + 9; the remainder 13 rounds it up to 11283590,
  // about 172.174.
  const uint64_t q = magnitude / span;
  const uint64_t r = magnitude % span;
  const uint64_t part = r * done;
  uint64_t step = q * done + part / span;
  if (2 * (part % span) >= span) {
    ++step;  // the nearest, a tie on toward the next key
  }
  const int64_t value =
      int64_t(from.value) + (delta < 0 ? -int64_t(step) : int64_t(step));
  return Fixed(value);
}

bool HasKeyframes(const SettingsOptionText& settings) {
  // A slot function takes settings it may change, so the const argument is copied first.
  SettingsOptionText copy = settings;
  for (size_t i = 0; i < kAnimatableOptionCount; ++i) {
    const std::optional<std::string>* text = kAnimatableOptions[i].slot(&copy);
    if (text->has_value() && IsKeyframes(**text)) {
      return true;
    }
  }
  return false;
}

// Options that cannot be animated are checked first, then the keys of those that can. Text without
// a colon is not judged here.
bool CheckKeyframes(const SettingsOptionText& settings, std::string* why) {
  std::string name;
  if (TakesNoKeyframes(settings, &name)) {
    *why = "--" + name +
           ": takes one value, not keyframes (keyframes animate the angle, "
           "depth, blur and the opacities)";
    return false;
  }
  SettingsOptionText copy = settings;
  for (size_t i = 0; i < kAnimatableOptionCount; ++i) {
    const AnimatableOption& option = kAnimatableOptions[i];
    const std::optional<std::string>* text = option.slot(&copy);
    if (!text->has_value() || !IsKeyframes(**text)) {
      continue;
    }
    std::vector<Keyframe> keys;
    std::string problem;
    if (!ParseKeyframes(**text, &keys, &problem)) {
      *why = std::string("--") + option.name + " " + Printable(**text) + ": " +
             problem;
      return false;
    }
  }
  return true;
}

// The set merges the options' keys and sorts them: angle 1:0,24:360 with blur 12:5,24:9 gives 1,
// 12, 24. Without keyframes the result is empty.
std::vector<uint32_t> KeyframeNumbers(const SettingsOptionText& settings) {
  std::set<uint32_t> frames;
  SettingsOptionText copy = settings;
  for (size_t i = 0; i < kAnimatableOptionCount; ++i) {
    const std::optional<std::string>* text = kAnimatableOptions[i].slot(&copy);
    std::vector<Keyframe> keys;
    std::string why;
    if (text->has_value() && IsKeyframes(**text) &&
        ParseKeyframes(**text, &keys, &why)) {
      for (const Keyframe& key : keys) {
        frames.insert(key.frame);
      }
    }
  }
  return std::vector<uint32_t>(frames.begin(), frames.end());
}

SettingsOptionText SettingsAtFrame(const SettingsOptionText& settings,
                                   uint32_t frame) {
  SettingsOptionText at = settings;
  for (size_t i = 0; i < kAnimatableOptionCount; ++i) {
    const AnimatableOption& option = kAnimatableOptions[i];
    std::optional<std::string>* text = option.slot(&at);
    std::vector<Keyframe> keys;
    std::string why;
    // Plain values, and keys that do not parse, stay in the result as typed.
    if (!text->has_value() || !IsKeyframes(**text) ||
        !ParseKeyframes(**text, &keys, &why)) {
      continue;
    }
    const Fixed value = KeyframeValue(keys, frame);
    if (option.whole) {
      // The nearest whole number, a half away from zero.
      const int64_t v = value;
      // 2.5 is 163840; adding 32768 and shifting gives 3. A negative value is negated first
      // because the shift rounds down: -2.5 would otherwise become -2, not -3.
      const int64_t whole = v < 0 ? -((-v + 0x8000) >> 16) : (v + 0x8000) >> 16;
      *text = std::to_string(whole);
    } else {
      *text = ShortFixedText(value, 5, 0);
    }
  }
  return at;
}

}  // namespace devhost
