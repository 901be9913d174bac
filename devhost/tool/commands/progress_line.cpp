/*
 * Builds the one-line progress text from a snapshot of counts, keeping no state between calls.
 * ProgressLine works out the rate and the time left, has DurationText format the time and passes
 * the whole line through Fit. RedrawsInPlace stands apart: it tells whether a stream can take such
 * a line.
 */
#include "devhost/tool/commands/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "devhost/tool/platform/platform.h"

namespace devhost {
namespace {

// The first `columns` characters of `text`, never cutting a UTF-8
// character in two (a character is taken as one column).
std::string Fit(const std::string& text, size_t columns) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character, so the cut falls just before the next one
    // starts: "aéb" at 2 columns keeps 3 bytes.
    if ((byte & 0xC0) != 0x80) {
      if (characters == columns) {
        return text.substr(0, i);
      }
      ++characters;
    }
  }
  return text;
}

}  // namespace

std::string DurationText(double seconds) {
  // Rounded up, so 7.2 gives 0:08; the cap, 100000 hours, keeps the conversion to an integer in
  // range.
  const uint64_t whole =
      seconds <= 0 ? 0 : uint64_t(std::min(std::ceil(seconds), 3.6e8));
  char text[32];
  if (whole < 3600) {
    std::snprintf(text, sizeof(text), "%u:%02u", unsigned(whole / 60),
                  unsigned(whole % 60));
  } else {
    std::snprintf(text, sizeof(text), "%u:%02u:%02u", unsigned(whole / 3600),
                  unsigned(whole / 60 % 60), unsigned(whole % 60));
  }
  return text;
}

bool RedrawsInPlace(std::FILE* stream) {
  return IsTerminal(stream) && EnableTerminalEscapes(stream);
}

std::string ProgressLine(const ProgressCounts& counts, size_t columns) {
  std::string line = std::to_string(counts.done) + "/" +
                     std::to_string(counts.total) + " frames";
  if (counts.done == 0 || counts.seconds <= 0) {
    line += "  -- frames/s  -- left";
  } else {
    const double rate = double(counts.done) / counts.seconds;
    char text[32];
    std::snprintf(text, sizeof(text), "  %.*f frames/s", rate < 10 ? 1 : 0,
                  rate);
    line += text;
    // An unsigned difference would wrap round if done passed total.
    const size_t remaining =
        counts.total > counts.done ? counts.total - counts.done : 0;
    // With 12 of 40 done in 4 seconds the rate is 3, and the 28 remaining take 9.33 seconds, shown
    // as 0:10.
    line += "  " + DurationText(double(remaining) / rate) + " left";
  }
  if (!counts.lastName.empty()) {
    line += "  " + counts.lastName;
  }
  return Fit(line, columns);
}

}  // namespace devhost
