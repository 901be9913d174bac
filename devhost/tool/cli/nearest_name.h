// What a mistyped command or option was probably meant to be.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace devhost {

// The number of single-character insertions, deletions and substitutions
// that turn one word into the other.
size_t EditDistance(std::string_view a, std::string_view b);

// The name in `names` nearest to `word`: the one it begins (two letters at
// least, when only one name begins so), or else the one fewest edits away,
// within a third of the word's length (at least 2); "" when none is near.
// Letters match in any case.
std::string NearestName(std::string_view word,
                        const std::vector<std::string>& names);

}  // namespace devhost
