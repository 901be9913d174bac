#include "devhost/tool/options/declarations_json.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/options/choice_words.h"
#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/options/value_text.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

double Number(Fixed value) { return value / 65536.0; }

// An option's help without the name it starts with ("Blur: how wide ...").
std::string Description(const char* help) {
  const char* colon = std::strstr(help, ": ");
  return colon != nullptr && std::strchr(help, ' ') > colon ? colon + 2 : help;
}

// The unit a parameter's number is in, "" when it has none.
const char* ParameterUnit(size_t index) {
  return index == kOptionAngle  ? "degrees"
         : index == kOptionBlur ? "pixels"
                                : "";
}

// The composite's option as a control names it, what it does (its help on
// the command line) and its unit.
void DescribeComposite(Json* entry) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"highlight-color", "Highlight colour"},
      {"highlight-mode", "Highlight mode"},
      {"highlight-opacity", "Highlight opacity"},
      {"shadow-color", "Shadow colour"},
      {"shadow-mode", "Shadow mode"},
      {"shadow-opacity", "Shadow opacity"},
      {"background", "Background"},
  };
  const std::string option = (*entry)["option"];
  for (const auto& [word, name] : kNames) {
    if (option == word) {
      (*entry)["name"] = name;
    }
  }
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    if (option == kCompositeOptions[i].name) {
      (*entry)["description"] = kCompositeOptions[i].help;
    }
  }
  (*entry)["unit"] = (*entry)["kind"] == "percent" ? "%" : "";
}

Json Parameter(size_t index, const ParamRecord& record) {
  Json entry;
  entry["option"] = kEffectOptions[index].name;
  entry["name"] =
      std::string(record.name, strnlen(record.name, sizeof(record.name)));
  switch (record.kind) {
    case kParamColor:
      entry["kind"] = "color";
      entry["default"] = ColorText(record.value.color.defaultValue);
      break;
    case kParamAngle:
      entry["kind"] = "angle";
      entry["default"] = Number(record.value.angle.defaultValue);
      break;
    case kParamSlider: {
      const ParamSliderValue& slider = record.value.slider;
      entry["kind"] = "slider";
      entry["default"] = Number(slider.defaultValue);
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
      const int32_t choice = record.value.popup.defaultChoice;
      if (choice >= 1 && size_t(choice) <= names.size()) {
        entry["default"] = words[size_t(choice) - 1];
      }
      entry["choices"] = words;
      entry["choice-names"] = names;
      break;
    }
    default:
      entry["kind"] = record.kind;
      break;
  }
  entry["description"] = Description(kEffectOptions[index].help);
  entry["unit"] = ParameterUnit(index);
  return entry;
}

Json Choice(const char* option, const char* kind, const char* value,
            std::initializer_list<const char*> choices) {
  Json entry;
  entry["option"] = option;
  entry["kind"] = kind;
  entry["default"] = value;
  Json words = Json::array();
  for (const char* word : choices) {
    words.push_back(word);
  }
  entry["choices"] = words;
  return entry;
}

Json Percent(const char* option, int32_t value) {
  Json entry;
  entry["option"] = option;
  entry["kind"] = "percent";
  entry["default"] = value;
  entry["min"] = 0;
  entry["max"] = 100;
  return entry;
}

Json Color(const char* option, Pixel8 value) {
  Json entry;
  entry["option"] = option;
  entry["kind"] = "color";
  entry["default"] = ColorText(value);
  return entry;
}

const char* BackgroundWord(const Background& background) {
  return background.kind == Background::kChecker ? "checker"
         : background.kind == Background::kNone  ? "none"
                                                 : nullptr;
}

}  // namespace

std::string DeclarationsJson(const std::vector<ParamRecord>& declared) {
  Json parameters = Json::array();
  for (size_t i = 0; i < declared.size() && i < kEffectOptionCount; ++i) {
    parameters.push_back(Parameter(i, declared[i]));
  }
  const CompositeSettings defaults;
  Json composite = Json::array();
  composite.push_back(Color("highlight-color", defaults.highlightColor));
  composite.push_back(Choice("highlight-mode", "mode",
                             BlendModeWord(defaults.highlightMode),
                             {"normal", "screen", "multiply"}));
  composite.push_back(Percent("highlight-opacity", defaults.highlightOpacity));
  composite.push_back(Color("shadow-color", defaults.shadowColor));
  composite.push_back(Choice("shadow-mode", "mode",
                             BlendModeWord(defaults.shadowMode),
                             {"normal", "screen", "multiply"}));
  composite.push_back(Percent("shadow-opacity", defaults.shadowOpacity));
  const char* background = BackgroundWord(defaults.background);
  composite.push_back(Choice("background", "background",
                             background != nullptr
                                 ? background
                                 : ColorText(defaults.background.color).c_str(),
                             {"checker", "none"}));
  for (Json& entry : composite) {
    DescribeComposite(&entry);
  }
  Json alphaFrom =
      Choice("alpha-from", "alpha-from", "alpha", {"alpha", "luminance"});
  alphaFrom["description"] =
      "where the layer's alpha comes from: alpha (its own) or luminance (its "
      "brightness, black clear and white opaque), for a layer without "
      "transparency, whose relief would follow only the frame's edge";
  alphaFrom["name"] = "Alpha from";
  alphaFrom["unit"] = "";
  Json layer;
  layer["alpha-from"] = alphaFrom;
  layer["largest-file"] = kLargestPageLayerFile;
  layer["largest-side"] = kLargestLayerSide;
  layer["largest-pixels"] = kLargestLayerPixels;
  Json all;
  all["parameters"] = parameters;
  all["composite"] = composite;
  all["layer"] = layer;
  return all.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace devhost
