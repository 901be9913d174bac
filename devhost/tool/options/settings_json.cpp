#include "devhost/tool/options/settings_json.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devhost/tool/report/printable.h"

namespace devhost {
namespace {

using Json = nlohmann::json;

// The keys, in the options' order: the effect's parameters, the downsample
// and the scale, where the layer's alpha comes from, then the composite's
// options.
constexpr const char* kDownsampleKeys[] = {"downsample", "downsample-x",
                                           "downsample-y", "scale"};
constexpr size_t kDownsampleKeyCount = 4;
constexpr char kAlphaFromKey[] = "alpha-from";
// The keys before the composite's.
constexpr size_t kEffectKeyCount = kEffectOptionCount + kDownsampleKeyCount + 1;

std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    names.emplace_back(kEffectOptions[i].name);
  }
  for (const char* name : kDownsampleKeys) {
    names.emplace_back(name);
  }
  names.emplace_back(kAlphaFromKey);
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    names.emplace_back(kCompositeOptions[i].name);
  }
  return names;
}

// The text slot of key number `index` (KeyNames' order).
std::optional<std::string>* Slot(SettingsOptionText* s, size_t index) {
  if (index < kEffectOptionCount) {
    return &s->effect.values[index];
  }
  index -= kEffectOptionCount;
  if (index < kDownsampleKeyCount) {
    std::optional<std::string>* const downsample[] = {
        &s->effect.downsample, &s->effect.downsampleX, &s->effect.downsampleY,
        &s->effect.scale};
    return downsample[index];
  }
  index -= kDownsampleKeyCount;
  if (index == 0) {
    return &s->effect.alphaFrom;
  }
  return &(s->composite.*kCompositeOptions[index - 1].text);
}

constexpr char kSideBySide[] = "side-by-side";
// --keep-size: true in a settings file, keep-size=on in a PNG's Settings.
constexpr char kKeepSize[] = "keep-size";

// A JSON number as the option would be typed: whole numbers without a point,
// others with the fewest digits that give the number back.
std::string NumberText(const Json& value) {
  if (value.is_number_integer()) {
    return value.dump();
  }
  std::string text = value.dump();
  // 1e-05 and the like are not typed that way, and not taken by the options.
  if (text.find_first_of("eE") != std::string::npos) {
    return {};
  }
  return text;
}

// Whether `text` is written as a JSON number: only when that number reads
// back as the same text ("8", "2.5"; not "007", "2.50" or "1e3").
bool AsNumber(const std::string& text) {
  if (text.empty() || text.size() > 40) {
    return false;
  }
  const Json number = Json::parse(text, nullptr, false);
  return !number.is_discarded() && number.is_number() &&
         NumberText(number) == text;
}

// A string as JSON, a byte that is not UTF-8 replaced.
std::string Quoted(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The keys whose values may be keyframes (options/keyframes.h names them;
// this file knows them only as words, since keyframes.h reads its
// SettingsOptionText).
bool IsAnimatableKey(const std::string& key) {
  return key == "angle" || key == "depth" || key == "blur" ||
         key == "highlight-opacity" || key == "shadow-opacity";
}

// {"1": 0, "24": 360} as the command line gives it, "1:0,24:360"; each
// frame a whole number and each value a number (or its text).
bool KeyframesText(const std::string& key, const Json& keys, std::string* text,
                   std::string* why) {
  std::string result;
  for (const auto& [frame, value] : keys.items()) {
    const bool digits =
        !frame.empty() && frame.size() <= 10 &&
        frame.find_first_not_of("0123456789") == std::string::npos;
    std::string valueText;
    if (value.is_number()) {
      valueText = NumberText(value);
    } else if (value.is_string()) {
      valueText = value.get<std::string>();
    }
    if (!digits || valueText.empty() ||
        valueText.find_first_of(":,") != std::string::npos) {
      *why = "settings: \"" + key +
             "\": give keyframes as {\"FRAME\": VALUE, ...} with whole frame "
             "numbers, as {\"1\": 0, \"24\": 360}";
      return false;
    }
    result += (result.empty() ? "" : ",") + frame + ":" + valueText;
  }
  if (result.empty()) {
    *why = "settings: \"" + key + "\": keyframes without a key";
    return false;
  }
  *text = std::move(result);
  return true;
}

// Keyframes' text "1:0,24:360" as JSON, {"1": 0, "24": 360}.
std::string KeyframesJson(const std::string& text) {
  std::string json = "{";
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string key = text.substr(start, comma - start);
    start = comma + 1;
    const size_t colon = key.find(':');
    const std::string value = key.substr(colon + 1);
    json += (json.size() == 1 ? "" : ", ") + Quoted(key.substr(0, colon)) +
            ": " + (AsNumber(value) ? value : Quoted(value));
  }
  return json + "}";
}

}  // namespace

std::vector<std::string> SettingsKeys() {
  std::vector<std::string> names = KeyNames();
  names.emplace_back(kSideBySide);
  names.emplace_back(kKeepSize);
  return names;
}

bool ParseSettingsJson(std::string_view text, SettingsOptionText* settings,
                       std::string* why) {
  const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
  if (json.is_discarded()) {
    *why = "settings: not JSON text";
    return false;
  }
  if (!json.is_object()) {
    *why = "settings: not a JSON object of option names and values";
    return false;
  }
  const std::vector<std::string> names = KeyNames();
  SettingsOptionText result;
  for (const auto& [key, value] : json.items()) {
    if (key == kSideBySide) {
      if (!value.is_boolean()) {
        *why = "settings: \"side-by-side\": give true or false";
        return false;
      }
      result.composite.sideBySide = value.get<bool>();
      continue;
    }
    if (key == kKeepSize) {
      if (!value.is_boolean()) {
        *why = "settings: \"keep-size\": give true or false";
        return false;
      }
      result.effect.keepSize = value.get<bool>();
      continue;
    }
    size_t index = 0;
    while (index < names.size() && names[index] != key) {
      ++index;
    }
    if (index == names.size()) {
      *why = "settings: \"" + Printable(key.substr(0, 64)) +
             "\": not an option's name";
      return false;
    }
    std::string valueText;
    if (value.is_object()) {
      // Keyframes: {"1": 0, "24": 360}, as --angle 1:0,24:360.
      if (!IsAnimatableKey(key)) {
        *why = "settings: \"" + key +
               "\": takes one value, not keyframes (keyframes animate the "
               "angle, depth, blur and the opacities)";
        return false;
      }
      if (!KeyframesText(key, value, &valueText, why)) {
        return false;
      }
    } else if (value.is_string()) {
      valueText = value.get<std::string>();
    } else if (value.is_number()) {
      valueText = NumberText(value);
      if (valueText.empty()) {
        *why = "settings: \"" + key +
               "\": give the number in plain decimals, as \"0.00001\"";
        return false;
      }
    } else {
      *why = "settings: \"" + key + "\": give a number or a string";
      return false;
    }
    *Slot(&result, index) = std::move(valueText);
  }
  *settings = std::move(result);
  return true;
}

std::string SettingsJson(const SettingsOptionText& settings) {
  // Written by hand, in the options' order (the library sorts its keys).
  std::string text = "{";
  const std::vector<std::string> names = KeyNames();
  SettingsOptionText copy = settings;
  bool first = true;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::optional<std::string>& value = *Slot(&copy, i);
    if (!value.has_value()) {
      continue;
    }
    text += first ? "\n  " : ",\n  ";
    first = false;
    text += "\"" + names[i] + "\": ";
    if (IsAnimatableKey(names[i]) && value->find(':') != std::string::npos) {
      text += KeyframesJson(*value);
    } else {
      text += AsNumber(*value) ? *value : Quoted(*value);
    }
  }
  if (settings.composite.sideBySide) {
    text += first ? "\n  " : ",\n  ";
    first = false;
    text += std::string("\"") + kSideBySide + "\": true";
  }
  if (settings.effect.keepSize) {
    text += first ? "\n  " : ",\n  ";
    first = false;
    text += std::string("\"") + kKeepSize + "\": true";
  }
  text += first ? "}\n" : "\n}\n";
  return text;
}

bool ParseSettingsWords(std::string_view text, SettingsOptionText* settings,
                        std::string* why) {
  const std::vector<std::string> names = KeyNames();
  SettingsOptionText result;
  // A sheet's text first says what varies from tile to tile ("varies
  // blur=2,5; angle=120 ..." or "varies angle=0,90 (rows) by blur=2,5
  // (columns); ..."). Those options have no one value, so they stay unset.
  std::vector<std::string> varied;
  constexpr std::string_view kVaries = "varies ";
  if (text.substr(0, kVaries.size()) == kVaries) {
    const size_t semicolon = text.find("; ");
    if (semicolon == std::string_view::npos) {
      *why = "settings: \"varies\" without the \"; \" that ends what varies";
      return false;
    }
    std::string_view axes =
        text.substr(kVaries.size(), semicolon - kVaries.size());
    while (!axes.empty()) {
      const size_t space = axes.find(' ');
      const std::string_view word = axes.substr(0, space);
      const size_t equals = word.find('=');
      if (equals != std::string_view::npos) {
        varied.emplace_back(word.substr(0, equals));
      }
      axes = space == std::string_view::npos ? std::string_view{}
                                             : axes.substr(space + 1);
    }
    text = text.substr(semicolon + 2);
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) {
      continue;
    }
    const size_t equals = word.find('=');
    const std::string key(word.substr(0, equals));
    if (key == kKeepSize && equals != std::string_view::npos &&
        word.substr(equals + 1) == "on") {
      result.effect.keepSize = true;
      continue;
    }
    size_t index = 0;
    while (index < names.size() && names[index] != key) {
      ++index;
    }
    if (equals == std::string_view::npos || index == names.size()) {
      *why = "settings: \"" + Printable(std::string(word.substr(0, 64))) +
             "\": not a setting devhost writes (name=value)";
      return false;
    }
    *Slot(&result, index) = std::string(word.substr(equals + 1));
  }
  for (size_t index = 0; index < names.size(); ++index) {
    for (const std::string& name : varied) {
      if (names[index] == name) {
        Slot(&result, index)->reset();
      }
    }
  }
  *settings = std::move(result);
  return true;
}

void FillUnsetSettings(const SettingsOptionText& from, bool colorAndSide,
                       bool composite, const std::string& skip,
                       SettingsOptionText* into) {
  const std::vector<std::string> names = KeyNames();
  SettingsOptionText source = from;
  // The downsample and the scale are one setting: a file's is taken only
  // when the command line gives none of them (--scale with a file's
  // downsample=1/1 would be refused).
  bool downsampleGiven = false;
  for (size_t i = 0; i < kDownsampleKeyCount; ++i) {
    downsampleGiven |= Slot(into, kEffectOptionCount + i)->has_value();
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const bool colorOrSide = i == kOptionColor || i == kOptionShow;
    const bool ofDownsample =
        i >= kEffectOptionCount && i < kEffectOptionCount + kDownsampleKeyCount;
    const bool ofComposite = i >= kEffectKeyCount;
    if ((colorOrSide && !colorAndSide) || (ofComposite && !composite) ||
        (ofDownsample && downsampleGiven) || names[i] == skip) {
      continue;
    }
    std::optional<std::string>* slot = Slot(into, i);
    if (!slot->has_value()) {
      *slot = *Slot(&source, i);
    }
  }
  if (composite && from.composite.sideBySide) {
    into->composite.sideBySide = true;
  }
  if (from.effect.keepSize) {
    into->effect.keepSize = true;
  }
}

}  // namespace devhost
