/*
 * Takes the effect's options from typed text to the values the plug-in runs with, and back to
 * text. ParseEffectOptions checks only the form, without the plug-in; ApplyEffectOptions then
 * needs the declared records to check ranges and choices and to fill in defaults. The option
 * table, the slots and the declared records are all read by the same index, so CheckDeclaredParams
 * must find them in step before any value is applied. OptionHelp and SettingsText read the same
 * records to describe the options and the settings in use.
 */
#include "devhost/tool/param_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace devhost {

// What each parameter does; its default, range and choices are added from
// the declared records (OptionHelp).
const EffectOption kEffectOptions[kEffectOptionCount] = {
    {"color", "COLOR",
     "Color: the one colour of the rendered layer: #RGB, #RRGGBB, RRGGBB or "
     "a name (white, black, red, grey, ...)"},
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

// Works with or without a plug-in at hand: a null list, a list too short or a record of another
// kind than the slot gets the general sentence, so help never quotes the range of the wrong
// parameter.
std::string OptionHelp(size_t index, const std::vector<ParamRecord>* declared) {
  std::string help = kEffectOptions[index].help;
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
      help += "; " + FixedText(slider.acceptedMin, slider.precision) + " to " +
              FixedText(slider.acceptedMax, slider.precision) + "; default " +
              FixedText(slider.defaultValue, slider.precision);
      break;
    }
    case kParamPopup: {
      const std::vector<std::string> names = ChoiceNames(record);
      help += "; choices " + ChoiceList(record);
      const int32_t choice = record.value.popup.defaultChoice;
      // Choices count from 1, so default 1 is names[0]. A default that matches no name is left out
      // of the help.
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

// A Fixed holds -32768 to 32767.99998; 2^31 units of 1/65536 either way.
constexpr uint64_t kFixedUnitsBelowZero = uint64_t{1} << 31;
// One unit fewer than below zero: -32768 is accepted, while 32768 comes to 2^31 units and is
// refused.
constexpr uint64_t kFixedUnitsAboveZero = (uint64_t{1} << 31) - 1;

// More fraction digits than this never change the nearest Fixed: a tie lies
// halfway between two multiples of 2^-16, at a multiple of 2^-17, whose
// decimal has at most 17 digits after the point.
constexpr size_t kDecidingFractionDigits = 17;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

// Nothing guards against overflow; the largest power asked for here is 5^17, about 7.6 * 10^11,
// well inside 64 bits.
uint64_t PowerOf(uint64_t base, size_t exponent) {
  uint64_t power = 1;
  for (size_t i = 0; i < exponent; ++i) {
    power *= base;
  }
  return power;
}

// -1 marks a character that is no hex digit, so callers must test the sign before using the
// result.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// A whole number of any length; past 2^40, far above any 32-bit ratio term
// and far from overflow, it stops growing, so that a long one is refused as
// too large rather than as no number.
bool ParseWhole(std::string_view text, uint64_t* value) {
  constexpr uint64_t kCeiling = uint64_t{1} << 40;
  // Refuses a ratio with a side left out, such as "/2" or "1/", which would otherwise read as
  // zero.
  if (text.empty()) {
    return false;
  }
  uint64_t number = 0;
  for (char c : text) {
    if (!IsDigit(c)) {
      return false;
    }
    number = std::min(number * 10 + static_cast<uint64_t>(c - '0'), kCeiling);
  }
  *value = number;
  return true;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.append(text);
  quoted.append("\"");
  return quoted;
}

// The name is a fixed array that may be full with no terminator, so the length is bounded by its
// size.
std::string NameOf(const ParamRecord& record) {
  return std::string(record.name, strnlen(record.name, sizeof(record.name)));
}

// The start of a refusal line, the option as it would be typed: "--blur 300".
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

std::string ChoiceList(const ParamRecord& popup) {
  const std::vector<std::string> names = ChoiceNames(popup);
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != 0) {
      // Only the last name is joined with "or": three names read "a, b or c", two read "a or b".
      list.append(i + 1 == names.size() ? " or " : ", ");
    }
    list.append(ChoiceWord(names[i]));
  }
  return list;
}

namespace {

// Reads one option by the kind of its slot. The text is kept beside the value so that
// ApplyEffectOptions can still quote what was typed when it refuses a range or a choice.
bool ParseOne(size_t index, const std::string& text, ParsedOption* option,
              std::string* why) {
  option->given = true;
  option->text = text;
  switch (kParamSlots[index].kind) {
    case kParamColor:
      if (!ParseColor(text, &option->color)) {
        *why = OptionText(index, text) +
               ": not a colour; give #RGB, #RRGGBB or RRGGBB in "
               "hexadecimal (as FF8000) or a colour name (white, black, red, "
               "...)";
        return false;
      }
      return true;
    case kParamAngle:
    case kParamSlider:
      switch (ParseFixed(text, &option->number)) {
        case NumberForm::kFixed:
          return true;
        case NumberForm::kMalformed:
          *why = OptionText(index, text) + ": not a decimal number, as 12.5";
          return false;
        case NumberForm::kOutsideFixed:
          *why = OptionText(index, text) +
                 ": out of range; the host's Fixed holds -32768 to "
                 "32767.99998";
          return false;
      }
      // Each named NumberForm has returned by now; this answers for a value outside the enum.
      return false;
    // A popup's word is kept unchecked, because its choices are known only from the declared
    // record, which ApplyEffectOptions looks up later.
    default:
      option->word = text;
      return true;
  }
}

// ParseRatio reports only the rule broken; this puts the option's name and text in front, for
// --scale as well as the downsample options.
bool ParseDownsample(const char* name, const std::string& text, Ratio* ratio,
                     std::string* why) {
  std::string rule;
  if (!ParseRatio(text, ratio, &rule)) {
    *why = std::string("--") + name + " " + text + ": " + rule;
    return false;
  }
  return true;
}

}  // namespace

// Builds the magnitude in units of 1/65536 and applies the sign last, so rounding is the same on
// both sides of zero. "12.5" has whole 12 and fraction 5 with one digit: (5 << 15) / 5 is 32768
// units, and 12 * 65536 + 32768 makes 819200.
NumberForm ParseFixed(std::string_view text, Fixed* value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // The whole part stops growing past 40000, which no Fixed reaches.
  uint64_t whole = 0;
  size_t wholeDigits = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at, ++wholeDigits) {
    // 40000 * 65536 is above 2^31, so a capped number is still refused as outside a Fixed, however
    // many digits it has.
    whole = std::min<uint64_t>(whole * 10 + uint64_t(text[at] - '0'), 40000);
  }
  uint64_t fraction = 0;  // the first digits after the point, at most 17
  size_t fractionDigits = 0;
  size_t fractionSeen = 0;
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at, ++fractionSeen) {
      // Later digits are still stepped over and counted in fractionSeen, so a long decimal is
      // accepted and not taken for malformed text.
      if (fractionDigits < kDecidingFractionDigits) {
        fraction = fraction * 10 + uint64_t(text[at] - '0');
        ++fractionDigits;
      }
    }
  }
  // Text left over, such as a unit, a space or a second point, is malformed, and so is a sign or
  // point without digits. "5." and ".5" both pass.
  if (at != text.size() || wholeDigits + fractionSeen == 0) {
    return NumberForm::kMalformed;
  }
  // fraction / 10^n in units of 2^-16 is fraction * 2^16 / (2^n * 5^n):
  // for n <= 16 that is fraction * 2^(16-n) / 5^n, below 2^16 * 5^16 < 2^54;
  // for n = 17 it is fraction / (2 * 5^17), fraction below 10^17 < 2^57.
  uint64_t numerator = fraction;
  uint64_t denominator = 2 * PowerOf(5, kDecidingFractionDigits);
  // With no fraction digits this gives 0 / 1, so a plain whole number needs no case of its own.
  if (fractionDigits <= 16) {
    numerator = fraction << (16 - fractionDigits);
    denominator = PowerOf(5, fractionDigits);
  }
  uint64_t units = numerator / denominator;
  // Rounding may reach a full 65536 units, which the sum below carries into the whole part:
  // "1.99999999" becomes exactly 2.
  if (2 * (numerator % denominator) >= denominator) {
    ++units;  // nearest, a tie away from zero
  }
  const uint64_t magnitude = whole * 65536 + units;
  // The limit depends on the sign. The negation that follows is done in 64 bits, since 2^31 itself
  // does not fit a positive 32-bit integer.
  if (magnitude > (negative ? kFixedUnitsBelowZero : kFixedUnitsAboveZero)) {
    return NumberForm::kOutsideFixed;
  }
  *value = static_cast<Fixed>(negative ? -static_cast<int64_t>(magnitude)
                                       : static_cast<int64_t>(magnitude));
  return NumberForm::kFixed;
}

// Tries the names first, in any case, then the hex forms. Three digits count only after a '#', so
// "#f80" is a colour and "f80" is not. Alpha is set to 0 here; ApplyEffectOptions puts the
// declared default's alpha in its place.
bool ParseColor(std::string_view text, Pixel8* color) {
  // The basic colour names, as the web's sixteen, with grey, cyan, magenta
  // and orange besides.
  static constexpr struct {
    const char* name;
    uint8_t red, green, blue;
  } kNamed[] = {
      {"black", 0, 0, 0},       {"white", 255, 255, 255},
      {"red", 255, 0, 0},       {"green", 0, 128, 0},
      {"lime", 0, 255, 0},      {"blue", 0, 0, 255},
      {"yellow", 255, 255, 0},  {"cyan", 0, 255, 255},
      {"aqua", 0, 255, 255},    {"magenta", 255, 0, 255},
      {"fuchsia", 255, 0, 255}, {"grey", 128, 128, 128},
      {"gray", 128, 128, 128},  {"silver", 192, 192, 192},
      {"maroon", 128, 0, 0},    {"olive", 128, 128, 0},
      {"navy", 0, 0, 128},      {"purple", 128, 0, 128},
      {"teal", 0, 128, 128},    {"orange", 255, 165, 0},
  };
  const std::string word = Lowered(text);
  for (const auto& named : kNamed) {
    if (word == named.name) {
      *color = Pixel8{0, named.red, named.green, named.blue};
      return true;
    }
  }
  const bool hash = !text.empty() && text.front() == '#';
  if (hash) {
    text.remove_prefix(1);
  }
  // #RGB stands for #RRGGBB, each digit doubled.
  const bool shortForm = hash && text.size() == 3;
  if (text.size() != 6 && !shortForm) {
    return false;
  }
  uint8_t bytes[3];
  for (size_t i = 0; i < 3; ++i) {
    // The short form reads the same digit twice: "#f80" gives 15 * 16 + 15 = 255, then 136, then
    // 0. The long form takes pairs, so "FF8000" gives 255, 128, 0.
    const int high = HexDigit(text[shortForm ? i : 2 * i]);
    const int low = HexDigit(text[shortForm ? i : 2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  *color = Pixel8{0, bytes[0], bytes[1], bytes[2]};
  return true;
}

// The terms are stored as typed, not reduced: 2/4 stays 2/4. *ratio is written only once every
// rule has passed.
bool ParseRatio(std::string_view text, Ratio* ratio, std::string* why) {
  const size_t slash = text.find('/');
  uint64_t numerator = 0;
  uint64_t denominator = 0;
  // The slash is tested first because npos + 1 wraps to 0, and the second substr would then read
  // the whole text as the denominator.
  if (slash == std::string_view::npos ||
      !ParseWhole(text.substr(0, slash), &numerator) ||
      !ParseWhole(text.substr(slash + 1), &denominator)) {
    *why = "not a ratio N/D of whole numbers, as 1/2";
    return false;
  }
  if (numerator == 0 || denominator == 0) {
    *why = "N and D must both be positive";
    return false;
  }
  if (numerator > denominator) {
    *why = "N must not exceed D: the host only ever reduces";
    return false;
  }
  // The numerator is signed and the denominator is not, so their limits differ:
  // 3000000000/4000000000 fails on the numerator alone. Two terms that both stopped at
  // ParseWhole's ceiling are equal, pass the test above and are refused here.
  if (denominator > UINT32_MAX || numerator > INT32_MAX) {
    *why = "too large for the host's 32-bit ratio";
    return false;
  }
  ratio->numerator = static_cast<int32_t>(numerator);
  ratio->denominator = static_cast<uint32_t>(denominator);
  return true;
}

// Makes a declared name typeable as one word: "Pillow Emboss" becomes "pillow-emboss". Only ASCII
// letters and spaces change.
std::string ChoiceWord(std::string_view name) {
  std::string word(name);
  for (char& c : word) {
    if (c == ' ') {
      c = '-';
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return word;
}

// Splits the record's names at '|', in order. An empty name between two bars is kept, because
// dropping it would shift the numbers of the choices after it. A null or empty list gives no
// names.
std::vector<std::string> ChoiceNames(const ParamRecord& popup) {
  std::vector<std::string> names;
  const char* at = popup.value.popup.choiceNames;
  if (at == nullptr || *at == '\0') {
    return names;
  }
  for (const char* start = at;; ++at) {
    if (*at == '|' || *at == '\0') {
      names.emplace_back(start, at);
      // The last name ends at the terminator, not at a bar, so it is stored before the loop stops.
      if (*at == '\0') {
        break;
      }
      start = at + 1;
    }
  }
  return names;
}

// The choice's number counted from 1, with 0 for a word that matches none; of two names that make
// the same word, the first wins. Only the case of the typed word is evened out, so a name with a
// space must be typed with its hyphen.
int32_t ChoiceNumber(const ParamRecord& popup, std::string_view word) {
  const std::vector<std::string> names = ChoiceNames(popup);
  for (size_t i = 0; i < names.size(); ++i) {
    if (ChoiceWord(names[i]) == Lowered(word)) {
      return static_cast<int32_t>(i + 1);
    }
  }
  return 0;
}

// The first word of a declared name, lowered and without a closing colon: "Show Bevel" gives
// "show" and "Angle:" gives "angle". CheckDeclaredParams compares this with the option's own name.
std::string OptionWord(std::string_view name) {
  const size_t end = name.find(' ');
  std::string word = ChoiceWord(name.substr(0, end));
  if (!word.empty() && word.back() == ':') {
    word.pop_back();
  }
  return word;
}

std::string FixedText(Fixed value, int digits) {
  // A Fixed is exact in a double, and printf rounds that exactly.
  char text[64];
  // With at most 10 digits the longest text is a sign, five digits, a point and ten more, well
  // within the buffer.
  std::snprintf(text, sizeof(text), "%.*f", std::clamp(digits, 0, 10),
                value / 65536.0);
  return text;
}

// Checks the form of each option given and stops at the first refusal, with *parsed then only
// partly filled. Options not given keep the defaults of ParsedEffectOptions.
bool ParseEffectOptions(const EffectOptionText& text,
                        ParsedEffectOptions* parsed, std::string* why) {
  *parsed = ParsedEffectOptions{};
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    if (text.values[i].has_value() &&
        !ParseOne(i, *text.values[i], &parsed->values[i], why)) {
      return false;
    }
  }
  // Read before the two single-axis options, which then override it: downsample 1/2 with
  // downsample-x 1/4 gives 1/4 across and 1/2 down.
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
    // Scale writes both downsample ratios below, so together with any of the three it would
    // silently discard what was typed.
    if (text.downsample || text.downsampleX || text.downsampleY) {
      *why = "--scale " + *text.scale +
             ": --scale sets the downsample itself; give one or the other";
      return false;
    }
    if (!ParseDownsample("scale", *text.scale, &parsed->scale, why)) {
      return false;
    }
    parsed->scaled = true;
    parsed->downsampleX = parsed->scale;
    parsed->downsampleY = parsed->scale;
  }
  return true;
}

// Returns an empty string when the plug-in's parameters match the option table in number, kind,
// name and order, otherwise one line on the first difference. The count comes first, since the
// loop indexes declared up to kEffectOptionCount.
std::string CheckDeclaredParams(const std::vector<ParamRecord>& declared) {
  if (declared.size() != kEffectOptionCount) {
    return "the plug-in declared " + std::to_string(declared.size()) +
           " parameters; devhost's options set " +
           std::to_string(kEffectOptionCount);
  }
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    const EffectOption& option = kEffectOptions[i];
    const ParamRecord& record = declared[i];
    const std::string number = "parameter " + std::to_string(i + 1) + " ";
    if (record.kind != kParamSlots[i].kind) {
      return number + Quoted(NameOf(record)) + " is declared as kind " +
             std::to_string(record.kind) + "; --" + option.name + " sets a " +
             KindName(kParamSlots[i].kind);
    }
    // Catches a renamed parameter, and two of the same kind that changed places, which the kind
    // test lets through.
    if (OptionWord(NameOf(record)) != option.name) {
      return number + Quoted(NameOf(record)) + " is no longer what --" +
             option.name + " names";
    }
    // With no choices, every word given for this option would be refused without one to suggest.
    if (record.kind == kParamPopup && ChoiceNames(record).empty()) {
      return number + Quoted(NameOf(record)) + " declares no choices";
    }
  }
  return {};
}

// Starts from the plug-in's defaults and lays the given options over them. The work is done in a
// local result, so a refusal leaves *settings as it was.
bool ApplyEffectOptions(const std::vector<ParamRecord>& declared,
                        const ParsedEffectOptions& parsed,
                        EffectSettings* settings, std::string* why) {
  // Everything after this relies on index i meaning the same parameter in declared, parsed and
  // kParamSlots.
  const std::string mismatch = CheckDeclaredParams(declared);
  if (!mismatch.empty()) {
    *why = mismatch;
    return false;
  }
  EffectSettings result;
  result.values = DefaultValuesOf(declared);
  result.downsampleX = parsed.downsampleX;
  result.downsampleY = parsed.downsampleY;
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    const ParsedOption& option = parsed.values[i];
    // Skipping leaves the declared default in place; the option's number would otherwise overwrite
    // it with a value nobody typed.
    if (!option.given) {
      continue;
    }
    const ParamRecord& record = declared[i];
    switch (record.kind) {
      case kParamColor: {
        // The colour's alpha is not the user's to give: the declared
        // default's stands.
        Pixel8 color = option.color;
        color.alpha = record.value.color.defaultValue.alpha;
        // The slot holds a pointer to the member of the values that this parameter sets, so one
        // loop can fill differently named fields.
        result.values.*kParamSlots[i].color = color;
        break;
      }
      case kParamSlider: {
        const ParamSliderValue& slider = record.value.slider;
        // Both ends are accepted. The comparison is between rounded Fixed values, so with a
        // maximum of 100 the text "100.000001" rounds to 100 and passes.
        if (option.number < slider.acceptedMin ||
            option.number > slider.acceptedMax) {
          *why = OptionText(i, option.text) + ": out of range; " +
                 Quoted(NameOf(record)) + " accepts " +
                 FixedText(slider.acceptedMin, slider.precision) + " to " +
                 FixedText(slider.acceptedMax, slider.precision);
          return false;
        }
        result.values.*kParamSlots[i].number = option.number;
        break;
      }
      case kParamPopup: {
        // The word kept by ParseOne is matched here for the first time, against the choices this
        // plug-in declares.
        const int32_t choice = ChoiceNumber(record, option.word);
        if (choice == 0) {
          *why = OptionText(i, option.text) + ": not a choice of " +
                 Quoted(NameOf(record)) + "; choose " + ChoiceList(record);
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

// '#' and six digits with the terminator fill the 8 bytes exactly. Alpha is not written.
std::string ColorText(Pixel8 color) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", color.red, color.green,
                color.blue);
  return text;
}

// Writes the settings as name=value words one space apart, in a fixed order. Popups appear as
// their choice words, which is why the declared records are needed; the colour and the side appear
// only when asked for.
std::string SettingsText(const std::vector<ParamRecord>& declared,
                         const EffectSettings& settings,
                         bool withColorAndSide) {
  // The number as typed: no trailing zeros after the point.
  const auto number = [](Fixed value) {
    // Five digits tell neighbouring Fixed values apart: the rounding error is at most 0.000005,
    // under half of 1/65536, so ParseFixed reads the same value back. They also guarantee a point,
    // at which the zeros stop: "10.00000" becomes "10." and then "10", never "1".
    std::string text = FixedText(value, 5);
    while (text.back() == '0') {
      text.pop_back();
    }
    if (text.back() == '.') {
      text.pop_back();
    }
    return text;
  };
  const auto choice = [&](size_t index, int32_t value) {
    // A number without a declared name, or an index past the records, is written as the plain
    // number, so the text can be made even without declared parameters.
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
  // The terms are compared, not the values, so 1/2 and 2/4 are written as two separate words.
  if (settings.downsampleX.numerator == settings.downsampleY.numerator &&
      settings.downsampleX.denominator == settings.downsampleY.denominator) {
    text += " downsample=" + ratio(settings.downsampleX);
  } else {
    text += " downsample-x=" + ratio(settings.downsampleX) +
            " downsample-y=" + ratio(settings.downsampleY);
  }
  return text;
}

}  // namespace devhost
