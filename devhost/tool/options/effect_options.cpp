/*
 * Turns the typed text of the effect's options into the values of one render, and writes such
 * values back as text. The work is in two steps: ParseEffectOptions judges form alone and needs no
 * plug-in, then ApplyEffectOptions checks the parsed values against the declared records and lays
 * them over the declared defaults. The parsed values, the declared records, kEffectOptions and
 * kParamSlots share one index, so entry i must be the same parameter in all four;
 * CheckDeclaredParams tests this before values are applied. A failed step returns false with one
 * line in *why.
 */
#include "devhost/tool/options/effect_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devhost/tool/options/amount_text.h"
#include "devhost/tool/options/choice_words.h"
#include "devhost/tool/options/value_text.h"

namespace devhost {

// What each parameter does; its default, range and choices are added from
// the declared records (OptionHelp).
const EffectOption kEffectOptions[kEffectOptionCount] = {
    {"color", "COLOR",
     "Color: the one colour of the rendered layer: a name (white, gold, "
     "navy, any CSS colour name), #RGB, #RRGGBB (the hash may be left out) "
     "or rgb(R,G,B)"},
    {"angle", "DEG",
     "Angle: where the light comes from, in degrees counter-clockwise from "
     "3 o'clock (0 right, 90 top, 180 left, 270 bottom); it shines from 30 "
     "degrees above the image"},
    {"depth", "N",
     "Depth: how steep the relief is, so how strong its light and shade"},
    {"blur", "N",
     "Blur: how wide the relief is, in pixels; the output grows by 2 x Blur "
     "+ 2 pixels each way"},
    {"direction", "WORD",
     "Direction: up lights the layer from the Angle, so it looks raised; "
     "down turns the light round (180 degrees), so it looks sunken"},
    {"style", "WORD",
     "Style: emboss keeps the light as Direction sets it; pillow-emboss "
     "turns it round, like down (pillow-emboss with down is up again)"},
    {"show", "WORD",
     "Show Bevel: the side of the relief the output shows as the alpha of "
     "its colour"},
};

// Tests the record at its own index only, not the whole list as CheckDeclaredParams does, so one
// parameter that differs leaves the defaults of the others in the help. `index` must be below
// kEffectOptionCount, since the table is read before any test.
std::string OptionHelp(size_t index, const std::vector<ParamRecord>* declared) {
  std::string help = kEffectOptions[index].help;
  // The order counts: null, then size, then the record itself. The kind is compared because it
  // decides which member of record.value is read below.
  if (declared == nullptr || declared->size() <= index ||
      (*declared)[index].kind != kParamSlots[index].kind) {
    return help + "; default and range: see devhost info";
  }
  const ParamRecord& record = (*declared)[index];
  switch (record.kind) {
    case kParamColor: {
      const Pixel8 color = record.value.color.defaultValue;
      help += "; default " + ColorText(color);
      break;
    }
    case kParamAngle:
      help += "; any value; default " +
              FixedText(record.value.angle.defaultValue, 1);
      break;
    case kParamSlider: {
      const ParamSliderValue& slider = record.value.slider;
      // These are the accepted bounds, the same pair that ApplyEffectOptions compares a typed
      // number with.
      help += "; " + FixedText(slider.acceptedMin, slider.precision) + " to " +
              FixedText(slider.acceptedMax, slider.precision) + "; default " +
              FixedText(slider.defaultValue, slider.precision);
      break;
    }
    case kParamPopup: {
      const std::vector<std::string> names = ChoiceNames(record);
      help += "; choices " + ChoiceList(record);
      const int32_t choice = record.value.popup.defaultChoice;
      // Choices count from 1 and names from 0, so default 2 reads names[1]. A default outside the
      // names is left out of the help rather than read past the end.
      if (choice >= 1 && size_t(choice) <= names.size()) {
        help += "; default " + ChoiceWord(names[size_t(choice) - 1]);
      }
      break;
    }
    default:
      break;
  }
  return help;
}

namespace {

// The opening of an error line, the option as the user gave it: index kOptionDepth with "12,5"
// gives "--depth 12,5".
std::string OptionText(size_t index, const std::string& text) {
  std::string line = "--";
  line.append(kEffectOptions[index].name);
  line.append(" ");
  line.append(text);
  return line;
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case kParamColor:
      return "colour";
    case kParamAngle:
      return "angle";
    case kParamSlider:
      return "slider";
    case kParamPopup:
      return "popup";
    default:
      return "parameter";
  }
}

}  // namespace

namespace {

// The kind comes from kParamSlots, not from a declared record, which lets the form be checked
// before a plug-in has declared anything. The kind also picks the one field that is filled: color,
// number or word. `given` and `text` are set before the check, so they stay set on an option that
// fails.
bool ParseOne(size_t index, const std::string& text, ParsedOption* option,
              std::string* why) {
  option->given = true;
  option->text = text;
  switch (kParamSlots[index].kind) {
    case kParamColor:
      if (!ParseColor(text, &option->color)) {
        *why = NotAColor(OptionText(index, text), true);
        return false;
      }
      return true;
    // Only the limits of Fixed itself apply here. A slider's own range is in its record and waits
    // for ApplyEffectOptions, so a number can pass here and still be refused there.
    case kParamAngle:
    case kParamSlider:
      switch (ParseFixed(text, &option->number)) {
        case NumberForm::kFixed:
          return true;
        case NumberForm::kMalformed:
          *why = OptionText(index, text) +
                 (text.find(':') != std::string::npos
                      ? ": keyframes animate a batch's frames; give one "
                        "value here"
                      : ": not a decimal number, as 12.5");
          return false;
        // A Fixed counts 65536ths in 32 bits, so its top is 32767 + 65535/65536, about
        // 32767.99998.
        case NumberForm::kOutsideFixed:
          *why = OptionText(index, text) +
                 ": out of range; the host's Fixed holds -32768 to "
                 "32767.99998";
          return false;
      }
      return false;
    default:
      // A popup's word is kept unchecked, because its choices are known only from the declared
      // record; ApplyEffectOptions looks it up.
      option->word = text;
      return true;
  }
}

// `name` comes without its dashes and does two jobs: it picks the parser and it names the option
// in the message.
bool ParseDownsample(const char* name, const std::string& text, Ratio* ratio,
                     std::string* why) {
  // Takes the parser's reason, which is joined to the option's text below. The name is compared as
  // a string_view because == on two char pointers would compare addresses, not letters.
  std::string rule;
  // --scale is a size, so it may be a percentage or a fraction too; the
  // downsample ratios are the host's N/D.
  const bool parsed = std::string_view(name) == "scale"
                          ? ParseReduction(text, ratio, &rule)
                          : ParseRatio(text, ratio, &rule);
  if (!parsed) {
    *why = std::string("--") + name + " " + text + ": " + rule;
    return false;
  }
  return true;
}

}  // namespace

// Resets *parsed first, so nothing of an earlier call is left, and stops at the first problem.
// After a false return *parsed may be partly filled and must not be used.
bool ParseEffectOptions(const EffectOptionText& text,
                        ParsedEffectOptions* parsed, std::string* why) {
  *parsed = ParsedEffectOptions{};
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    if (text.values[i].has_value() &&
        !ParseOne(i, *text.values[i], &parsed->values[i], why)) {
      return false;
    }
  }
  // The common ratio has to come before the two single directions, which then replace their half
  // of it: downsample 1/2 with downsample-y 1/4 gives 1/2 across and 1/4 down. In the other order
  // the common ratio would wipe them out.
  if (text.downsample.has_value()) {
    if (!ParseDownsample("downsample", *text.downsample, &parsed->downsampleX,
                         why)) {
      return false;
    }
    parsed->downsampleY = parsed->downsampleX;
  }
  if (text.downsampleX.has_value() &&
      !ParseDownsample("downsample-x", *text.downsampleX, &parsed->downsampleX,
                       why)) {
    return false;
  }
  if (text.downsampleY.has_value() &&
      !ParseDownsample("downsample-y", *text.downsampleY, &parsed->downsampleY,
                       why)) {
    return false;
  }
  if (text.scale.has_value()) {
    // Tests what was typed, not the parsed ratios: a downsample typed as 1/1 equals the default
    // and could not be told from one not given.
    if (text.downsample || text.downsampleX || text.downsampleY) {
      *why = "--scale " + *text.scale +
             ": --scale sets the downsample itself; give one or the other";
      return false;
    }
    if (!ParseDownsample("scale", *text.scale, &parsed->scale, why)) {
      return false;
    }
    // Once the scale is copied into both ratios they look like an ordinary downsample; this flag
    // is what lets SettingsText print scale=N/D instead.
    parsed->scaled = true;
    parsed->downsampleX = parsed->scale;
    parsed->downsampleY = parsed->scale;
  }
  if (text.alphaFrom.has_value()) {
    // Case does not matter for the match, but the message repeats the word as typed.
    const std::string word = LowerCase(*text.alphaFrom);
    if (word != "alpha" && word != "luminance") {
      *why = "--alpha-from " + *text.alphaFrom +
             ": not a source of the alpha; choose alpha or luminance";
      return false;
    }
    // Giving "alpha" sets the same value as leaving the option out.
    parsed->alphaFromLuminance = word == "luminance";
  }
  parsed->keepSize = text.keepSize;
  return true;
}

// ApplyEffectOptions relies on this before it indexes the records and reads their values by kind.
// The tests go from count to kind to name, and the first difference is the one reported.
std::string CheckDeclaredParams(const std::vector<ParamRecord>& declared) {
  // Must come first: the loop below reads declared[i] up to kEffectOptionCount.
  if (declared.size() != kEffectOptionCount) {
    return "the plug-in declared " + std::to_string(declared.size()) +
           " parameters; devhost's options set " +
           std::to_string(kEffectOptionCount);
  }
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    const EffectOption& option = kEffectOptions[i];
    const ParamRecord& record = declared[i];
    // Index 0 is shown as parameter 1, because parameter 0 is the input layer and has no option.
    const std::string number = "parameter " + std::to_string(i + 1) + " ";
    if (record.kind != kParamSlots[i].kind) {
      return number + Quoted(ShownName(record)) + " is declared as kind " +
             std::to_string(record.kind) + "; --" + option.name + " sets a " +
             KindName(kParamSlots[i].kind);
    }
    // Two parameters of the same kind that changed places would pass the kind test; the name tells
    // them apart.
    if (OptionWord(ParamName(record)) != option.name) {
      return number + Quoted(ShownName(record)) + " is no longer what --" +
             option.name + " names";
    }
    if (record.kind == kParamPopup && ChoiceNames(record).empty()) {
      return number + Quoted(ShownName(record)) + " declares no choices";
    }
  }
  return {};
}

// Builds the values in a local result and copies it out only after the last option has passed, so
// *settings keeps its old contents on failure.
bool ApplyEffectOptions(const std::vector<ParamRecord>& declared,
                        const ParsedEffectOptions& parsed,
                        EffectSettings* settings, std::string* why) {
  const std::string mismatch = CheckDeclaredParams(declared);
  if (!mismatch.empty()) {
    *why = mismatch;
    return false;
  }
  EffectSettings result;
  // Every value starts at its declared default; the loop overwrites only those whose option was
  // given.
  result.values = DefaultValuesOf(declared);
  result.downsampleX = parsed.downsampleX;
  result.downsampleY = parsed.downsampleY;
  result.scaled = parsed.scaled;
  result.alphaFromLuminance = parsed.alphaFromLuminance;
  result.keepSize = parsed.keepSize;
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    const ParsedOption& option = parsed.values[i];
    if (!option.given) {
      continue;
    }
    const ParamRecord& record = declared[i];
    // CheckDeclaredParams has matched this kind with the kind in kParamSlots, so the field read
    // here is the one ParseOne filled.
    switch (record.kind) {
      case kParamColor: {
        // The colour's alpha is not the user's to give: the declared
        // default's stands.
        Pixel8 color = option.color;
        color.alpha = record.value.color.defaultValue.alpha;
        // The table's `color` is a pointer to a member of ParamValues. The index and the dot bind
        // tighter than .*, so the pointer is looked up first and then applied to result.values.
        result.values.*kParamSlots[i].color = color;
        break;
      }
      case kParamSlider: {
        const ParamSliderValue& slider = record.value.slider;
        // Both bounds are accepted values. The comparison uses the parsed Fixed, while the message
        // shows the bounds at the slider's precision.
        if (option.number < slider.acceptedMin ||
            option.number > slider.acceptedMax) {
          *why = OptionText(i, option.text) + ": out of range; " +
                 Quoted(ShownName(record)) + " accepts " +
                 FixedText(slider.acceptedMin, slider.precision) + " to " +
                 FixedText(slider.acceptedMax, slider.precision);
          return false;
        }
        result.values.*kParamSlots[i].number = option.number;
        break;
      }
      case kParamPopup: {
        const int32_t choice = ChoiceNumber(record, option.word);
        // Choices count from 1, which leaves 0 free to mean that no choice matched.
        if (choice == 0) {
          *why = OptionText(i, option.text) + ": not a choice of " +
                 Quoted(ShownName(record)) + "; choose " + ChoiceList(record);
          return false;
        }
        result.values.*kParamSlots[i].choice = choice;
        break;
      }
      default:  // the angle: any value a Fixed holds
        result.values.*kParamSlots[i].number = option.number;
        break;
    }
  }
  *settings = result;
  return true;
}

// The pieces must stay in this order with their spaces: the colour ends with one, and each part
// after the angle begins with one, so the line has no stray space with or without the colour.
std::string SettingsText(const std::vector<ParamRecord>& declared,
                         const EffectSettings& settings,
                         bool withColorAndSide) {
  // The number as typed: no trailing zeros after the point.
  const auto number = [](Fixed value) { return ShortFixedText(value, 5, 0); };
  // Falls back to the bare number when there is no record or no name for the value, so the line
  // can still be written: 9 among two names prints "9".
  const auto choice = [&](size_t index, int32_t value) {
    const std::vector<std::string> names = index < declared.size()
                                               ? ChoiceNames(declared[index])
                                               : std::vector<std::string>{};
    return value >= 1 && size_t(value) <= names.size()
               ? ChoiceWord(names[size_t(value) - 1])
               : std::to_string(value);
  };
  const ParamValues& v = settings.values;
  std::string text;
  if (withColorAndSide) {
    text += "color=" + ColorText(v.color) + " ";
  }
  text += "angle=" + number(v.angle) + " depth=" + number(v.depth) +
          " blur=" + number(v.blur) +
          " direction=" + choice(kOptionDirection, v.direction) +
          " style=" + choice(kOptionStyle, v.style);
  if (withColorAndSide) {
    text += " show=" + choice(kOptionShow, v.showBevel);
  }
  const auto ratio = [](Ratio r) {
    return std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
  };
  // One ratio is enough for a scaled layer, since both directions hold the scale. Otherwise the
  // terms are compared, not the quotients: 1/2 beside 2/4 would be printed as two ratios.
  if (settings.scaled) {
    text += " scale=" + ratio(settings.downsampleX);
  } else if (settings.downsampleX.numerator == settings.downsampleY.numerator &&
             settings.downsampleX.denominator ==
                 settings.downsampleY.denominator) {
    text += " downsample=" + ratio(settings.downsampleX);
  } else {
    text += " downsample-x=" + ratio(settings.downsampleX) +
            " downsample-y=" + ratio(settings.downsampleY);
  }
  // Only where it is not the layer's own alpha, so that the settings of
  // every other render read as they always have.
  if (settings.alphaFromLuminance) {
    text += " alpha-from=luminance";
  }
  if (settings.keepSize) {
    text += " keep-size=on";
  }
  return text;
}

}  // namespace devhost
