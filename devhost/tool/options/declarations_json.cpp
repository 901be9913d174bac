/*
 * Describes the effect's parameters and the composite's settings as JSON, from which a page can
 * build its controls. The plug-in's records supply names, kinds, defaults and ranges, and are
 * matched by position to kEffectOptions for the option names and help. The composite's entries
 * take their defaults from a default CompositeSettings and their help from kCompositeOptions. Each
 * entry is first filled by the builder for its kind and then passed to Describe for the label,
 * description and unit, and DeclarationsJson gathers them into one object.
 */
#include "devhost/tool/options/declarations_json.h"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devhost/tool/image/composite.h"
#include "devhost/tool/options/choice_words.h"
#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/options/value_text.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// Fixed counts in 65536ths: 98304 becomes 1.5. A double holds any 32-bit count divided by this
// power of two exactly.
double Number(Fixed value) { return value / 65536.0; }

// What a value is counted in, where it has a unit; the page shows it beside
// the control.
const char* UnitOf(std::string_view option) {
  if (option == "angle") {
    return "degrees";
  }
  if (option == "blur") {
    return "pixels";
  }
  // Null makes Describe leave the "unit" key out.
  return nullptr;
}

// An option's help without the "Name: " it starts with (the page labels the
// control with the name already).
std::string Description(std::string_view help) {
  const size_t colon = help.find(": ");
  // Both tests guard help that merely contains a colon. "the highlight's opacity: a percentage..."
  // has its colon at 23, within the limit, and is kept whole only because it starts in lower case.
  if (colon != std::string_view::npos && colon < 24 && !help.empty() &&
      help.front() >= 'A' && help.front() <= 'Z') {
    help.remove_prefix(colon + 2);
  }
  return std::string(help);
}

// The composite's settings as the page labels them.
const char* CompositeName(std::string_view option) {
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"highlight-color", "Highlight colour"},
      {"highlight-mode", "Highlight mode"},
      {"highlight-opacity", "Highlight opacity"},
      {"shadow-color", "Shadow colour"},
      {"shadow-mode", "Shadow mode"},
      {"shadow-opacity", "Shadow opacity"},
      {"background", "Background"},
      {"alpha-from", "Alpha from"},
  };
  for (const auto& [name, label] : kNames) {
    // One side is a string_view, so this compares the characters and not the pointers.
    if (option == name) {
      return label;
    }
  }
  return "";
}

void Describe(std::string_view option, std::string_view help, Json* entry) {
  // A parameter arrives with the name its plug-in declared, which must not be replaced; composite
  // entries arrive without one and get the label from the table.
  if (!entry->contains("name")) {
    (*entry)["name"] = CompositeName(option);
  }
  (*entry)["description"] = Description(help);
  if (const char* unit = UnitOf(option)) {
    (*entry)["unit"] = unit;
  }
}

const char* CompositeHelp(std::string_view option) {
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    if (option == kCompositeOptions[i].name) {
      return kCompositeOptions[i].help;
    }
  }
  // An option outside the table, such as alpha-from, gets an empty description, which its caller
  // then has to fill in.
  return "";
}

Json Parameter(size_t index, const ParamRecord& record) {
  Json entry;
  entry["option"] = kEffectOptions[index].name;
  // The name may fill its array with no terminator, so the length is bounded by the array's size.
  entry["name"] =
      std::string(record.name, strnlen(record.name, sizeof(record.name)));
  // The kind decides which member of record.value is read; the keys beyond "option", "kind" and
  // the described ones differ with it.
  switch (record.kind) {
    case kParamColor:
      entry["kind"] = "color";
      entry["default"] = ColorText(record.value.color.defaultValue);
      break;
    case kParamAngle:
      entry["kind"] = "angle";
      // Stored angles are Fixed like the limits below, which come out as -32768 and just under
      // 32768.
      entry["default"] = Number(record.value.angle.defaultValue);
      // Any angle the host's Fixed holds; the light turns round every 360.
      entry["min"] = Number(INT32_MIN);
      entry["max"] = Number(INT32_MAX);
      break;
    case kParamSlider: {
      const ParamSliderValue& slider = record.value.slider;
      entry["kind"] = "slider";
      entry["default"] = Number(slider.defaultValue);
      // Two ranges go out: the values accepted, and the stretch the slider itself covers.
      // Precision is not a Fixed and is written unscaled.
      entry["min"] = Number(slider.acceptedMin);
      entry["max"] = Number(slider.acceptedMax);
      entry["slider-min"] = Number(slider.sliderMin);
      entry["slider-max"] = Number(slider.sliderMax);
      entry["precision"] = slider.precision;
      break;
    }
    case kParamPopup: {
      entry["kind"] = "popup";
      const std::vector<std::string> names = ChoiceNames(record);
      Json words = Json::array();
      for (const std::string& name : names) {
        words.push_back(ChoiceWord(name));
      }
      // Choices count from 1, so choice 2 is words[1]. A default outside the list, or an empty
      // list, leaves "default" out rather than reading past the words.
      const int32_t choice = record.value.popup.defaultChoice;
      if (choice >= 1 && size_t(choice) <= names.size()) {
        entry["default"] = words[size_t(choice) - 1];
      }
      // The two arrays run in parallel: the word at an index is what an option takes, the name at
      // that index is what the plug-in calls it.
      entry["choices"] = words;
      entry["choice-names"] = names;
      break;
    }
    default:
      // A kind with no case here still gets an entry, with the record's own kind value in place of
      // a word and no default.
      entry["kind"] = record.kind;
      break;
  }
  Describe(kEffectOptions[index].name, kEffectOptions[index].help, &entry);
  return entry;
}

Json Choice(const char* option, const char* kind, const char* value,
            std::initializer_list<const char*> choices) {
  Json entry;
  entry["option"] = option;
  entry["kind"] = kind;
  // The JSON value copies the characters, so `value` need only live until this call returns.
  entry["default"] = value;
  Json words = Json::array();
  for (const char* word : choices) {
    words.push_back(word);
  }
  entry["choices"] = words;
  Describe(option, CompositeHelp(option), &entry);
  return entry;
}

// A blend mode's word as the host's blend menu names it.
Json ModeChoice(const char* option, BlendMode value) {
  Json entry = Choice(option, "mode", BlendModeWord(value),
                      {"normal", "screen", "multiply"});
  // Must stay in the order of the words above, since names and words are paired by index.
  entry["choice-names"] = Json::array({"Normal", "Screen", "Multiply"});
  return entry;
}

Json Percent(const char* option, int32_t value) {
  Json entry;
  entry["option"] = option;
  entry["kind"] = "percent";
  entry["default"] = value;
  entry["min"] = 0;
  entry["max"] = 100;
  Describe(option, CompositeHelp(option), &entry);
  // UnitOf knows no percent options, so the unit is set here.
  entry["unit"] = "%";
  return entry;
}

Json Color(const char* option, Pixel8 value) {
  Json entry;
  entry["option"] = option;
  entry["kind"] = "color";
  entry["default"] = ColorText(value);
  Describe(option, CompositeHelp(option), &entry);
  return entry;
}

// Null stands for a plain colour, which the caller has to write out with ColorText.
const char* BackgroundWord(const Background& background) {
  return background.kind == Background::kChecker ? "checker"
         : background.kind == Background::kNone  ? "none"
                                                 : nullptr;
}

}  // namespace

std::string DeclarationsJson(const std::vector<ParamRecord>& declared) {
  Json parameters = Json::array();
  // Stops at the shorter of the two lists, so a record beyond the known options gets no entry and
  // kEffectOptions is not read past its end.
  for (size_t i = 0; i < declared.size() && i < kEffectOptionCount; ++i) {
    parameters.push_back(Parameter(i, declared[i]));
  }
  // The same defaults ParseCompositeOptions starts from, so what is shown agrees with what an
  // option left out gives.
  const CompositeSettings defaults;
  Json composite = Json::array();
  composite.push_back(Color("highlight-color", defaults.highlightColor));
  composite.push_back(ModeChoice("highlight-mode", defaults.highlightMode));
  composite.push_back(Percent("highlight-opacity", defaults.highlightOpacity));
  composite.push_back(Color("shadow-color", defaults.shadowColor));
  composite.push_back(ModeChoice("shadow-mode", defaults.shadowMode));
  composite.push_back(Percent("shadow-opacity", defaults.shadowOpacity));
  const char* background = BackgroundWord(defaults.background);
  // The background has to be the last entry pushed, because the colours below are added through
  // composite.back(). A colour's temporary text lasts until the whole call is done.
  composite.push_back(Choice("background", "background",
                             background != nullptr
                                 ? background
                                 : ColorText(defaults.background.color).c_str(),
                             {"checker", "none"}));
  // Colours a background may also be, by name, besides any other colour.
  composite.back()["colors"] = Json::array({"white", "black", "grey"});
  // Where the layer's alpha comes from: its own, or its brightness.
  Json alphaFrom =
      Choice("alpha-from", "popup", "alpha", {"alpha", "luminance"});
  // Set after Choice, whose call to Describe has already stored an empty description for this
  // option.
  alphaFrom["choice-names"] = Json::array({"the layer", "its luminance"});
  alphaFrom["description"] =
      "where the layer's alpha comes from: its own alpha, or its brightness "
      "(black clear, white opaque), for a layer without transparency, whose "
      "relief would follow only the frame's edge";
  Json layer = Json::array({alphaFrom});
  Json all;
  all["parameters"] = parameters;
  all["composite"] = composite;
  all["layer"] = layer;
  all["upload-limit"] = kLargestPageUpload;
  // Bytes that are not valid UTF-8, as a plug-in's names may hold, become replacement characters;
  // the default handler would throw.
  return all.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace devhost
