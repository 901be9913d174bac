/*
 * Places words greedily, tracking the column and whether the line holds a word yet. The first line
 * gets no indent, so a caller that starts further right has to allow for it.
 */
#include "devhost/tool/cli/wrap_text.h"

namespace devhost {

std::string WrapText(std::string_view text, size_t indent, size_t width) {
  std::string out;
  size_t column = 0;      // of the line being written
  bool lineEmpty = true;  // nothing but its margin written yet
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n') {
      ++end;
    }
    if (end > at) {
      const std::string_view word = text.substr(at, end - at);
      // The 1 is the joining space: at column 6 and width 10 a 3-letter word fits, a 4-letter one
      // moves down.
      if (!lineEmpty && column + 1 + word.size() > width) {
        out.push_back('\n');
        out.append(indent, ' ');
        column = indent;
        lineEmpty = true;
      }
      if (!lineEmpty) {
        out += ' ';
        ++column;
      }
      out.append(word);
      column += word.size();
      lineEmpty = false;
    }
    if (end < text.size() && text[end] == '\n') {
      out.push_back('\n');
      out.append(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    at = end + 1;
  }
  return out;
}

}  // namespace devhost
