/*
 * Turns the names a plug-in declares into words for the command line, and typed words back into
 * choice numbers. ChoiceList and ChoiceNumber both go through ChoiceNames and ChoiceWord, so the
 * words listed are the words accepted.
 */
#include "devhost/tool/options/choice_words.h"

#include <algorithm>
#include <cstring>

#include "devhost/tool/options/value_text.h"

namespace devhost {

std::vector<std::string> SplitChoices(const char* names) {
  std::vector<std::string> choices;
  if (names == nullptr) {
    return choices;
  }
  const char* start = names;
  for (const char* at = names;; ++at) {
    if (*at == '|' || *at == '\0') {
      // Also runs at the terminator, so the last name is kept: "A|B" gives two names, "A|" gives
      // "A" and an empty one.
      choices.emplace_back(start, at);
      if (*at == '\0') {
        break;
      }
      start = at + 1;
    }
  }
  return choices;
}

std::string ParamName(const ParamRecord& record) {
  // The length is bounded by the array, as a name filling it may have no terminator.
  return std::string(record.name, strnlen(record.name, sizeof(record.name)));
}

std::string ChoiceList(const ParamRecord& popup) {
  const std::vector<std::string> names = ChoiceNames(popup);
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != 0) {
      // Three choices read "a, b or c".
      list.append(i + 1 == names.size() ? " or " : ", ");
    }
    list.append(ChoiceWord(names[i]));
  }
  return list;
}

std::string ChoiceWord(std::string_view name) {
  std::string word = LowerCase(name);
  std::replace(word.begin(), word.end(), ' ', '-');
  return word;
}

std::vector<std::string> ChoiceNames(const ParamRecord& popup) {
  const char* names = popup.value.popup.choiceNames;
  // An empty list declares no choice (not one choice without a name).
  if (names == nullptr || *names == '\0') {
    return {};
  }
  return SplitChoices(names);
}

int32_t ChoiceNumber(const ParamRecord& popup, std::string_view word) {
  const std::vector<std::string> names = ChoiceNames(popup);
  for (size_t i = 0; i < names.size(); ++i) {
    if (ChoiceWord(names[i]) == LowerCase(word)) {
      // Choices count from 1, which leaves 0 to mean no match.
      return static_cast<int32_t>(i + 1);
    }
  }
  return 0;
}

std::string OptionWord(std::string_view name) {
  // Without a space, end is npos and substr takes the whole name. "Light Angle:" gives "light",
  // "Size:" gives "size".
  const size_t end = name.find(' ');
  std::string word = ChoiceWord(name.substr(0, end));
  if (!word.empty() && word.back() == ':') {
    word.pop_back();
  }
  return word;
}

}  // namespace devhost
