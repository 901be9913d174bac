// A popup parameter's choices as devhost's options type them, and the
// option a parameter's name is typed as. No I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

// A choice list as the host's records hold it, "A|B|C", split at the bars;
// none for a null list.
std::vector<std::string> SplitChoices(const char* names);

// The choice names of a popup record, in order (the first is choice 1); an
// empty list declares none.
std::vector<std::string> ChoiceNames(const ParamRecord& popup);

// The word a choice is typed as: its name in lower case, spaces as hyphens.
std::string ChoiceWord(std::string_view name);

// A popup's choice words, "a, b or c".
std::string ChoiceList(const ParamRecord& popup);

// The choice number (from 1) whose word is `word` in any case, or 0.
int32_t ChoiceNumber(const ParamRecord& popup, std::string_view word);

// The option a parameter name is typed as: its first word in lower case,
// without a trailing colon ("Show Bevel:" is --show).
std::string OptionWord(std::string_view name);

// The record's name, up to its terminator or its full length.
std::string ParamName(const ParamRecord& record);

}  // namespace devhost
