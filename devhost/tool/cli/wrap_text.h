// Help text laid out for a terminal: words wrapped to a width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace devhost {

// The width help is wrapped to.
constexpr size_t kHelpWidth = 79;

// `text` in lines of at most `width` characters (a longer word stands on
// its own line), each after the first indented by `indent` spaces; the
// text's own line breaks are kept, runs of spaces become one.
std::string WrapText(std::string_view text, size_t indent, size_t width);

}  // namespace devhost
