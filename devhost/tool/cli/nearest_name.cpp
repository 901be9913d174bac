/*
 * Guesses a name in two passes: a unique beginning first, then the smallest edit distance. Only
 * the typed word is lowered, so names match as intended when the list is in lower case.
 */
#include "devhost/tool/cli/nearest_name.h"

#include <algorithm>

#include "devhost/tool/options/value_text.h"

namespace devhost {
size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the table at a time: row[j] is the distance between a's
  // first i letters and b's first j.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (size_t i = 1; i <= a.size(); ++i) {
    // `diagonal` keeps the previous row's value at j - 1, which the in-place update is about to
    // overwrite.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string NearestName(std::string_view word,
                        const std::vector<std::string>& names) {
  const std::string lower = LowerCase(word);
  if (lower.empty()) {
    return "";
  }
  if (lower.size() >= 2) {
    const std::string* begun = nullptr;
    size_t begunCount = 0;
    for (const std::string& name : names) {
      if (name.size() > lower.size() &&
          name.compare(0, lower.size(), lower) == 0) {
        begun = &name;
        ++begunCount;
      }
    }
    // A beginning shared by several names decides nothing and falls through to the distance.
    if (begunCount == 1) {
      return *begun;
    }
  }
  const std::string* best = nullptr;
  size_t bestDistance = 0;
  for (const std::string& name : names) {
    const size_t distance = EditDistance(lower, name);
    // The strict comparison lets the earlier name win a tie.
    if (best == nullptr || distance < bestDistance) {
      best = &name;
      bestDistance = distance;
    }
  }
  // A 4-letter word may be 2 edits off, a 12-letter word 4.
  const size_t near = std::max<size_t>(2, lower.size() / 3);
  return best != nullptr && bestDistance <= near ? *best : "";
}

}  // namespace devhost
