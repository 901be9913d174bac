// Numbered frames named by one pattern: "shot/f.####.png" (the run of #
// stands for the number, its length the number's width) or the printf form
// "shot/f.%04d.png", and the frame ranges that pick frames from them
// ("1-100", "1-100x2"). Text to values only: nothing here touches a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devhost {

// The largest frame number, and the most frames one range may hold.
inline constexpr uint32_t kLastFrameNumber = 999999999;
inline constexpr uint32_t kMostFramesInRange = 1000000;

struct FramePattern {
  std::string folder;  // the path before the file name, with its separator
  std::string prefix;  // the file name before the number
  std::string suffix;  // the file name after it
  uint32_t width = 1;  // digits at least, 1 to 9; fewer get leading zeros
};

enum class PatternKind {
  kName,       // an ordinary name: no run of # and no %d in its file name
  kSequence,   // a pattern of numbered frames
  kMalformed,  // meant as a pattern, but not one (the reason is given)
};

// Reads `text` as a frame pattern; only the file name (after the last
// separator) can hold one. "%%" in a printf form stands for "%".
PatternKind ParseFramePattern(std::string_view text, FramePattern* pattern,
                              std::string* why);

// The path of frame `frame`: the number padded with zeros to the width.
std::string FramePath(const FramePattern& pattern, uint32_t frame);

// The frame a file name (without its folder) holds under the pattern, if
// it is exactly the name FramePath gives that frame.
std::optional<uint32_t> MatchFrame(const FramePattern& pattern,
                                   std::string_view fileName);

// The frames among `fileNames` (names without their folder), in number
// order.
std::vector<uint32_t> FramesAmong(const FramePattern& pattern,
                                  const std::vector<std::string>& fileNames);

// Frames first to last, every step-th: "A", "A-B" or "A-BxS".
struct FrameRange {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t step = 1;
};

// Reads "A", "A-B" or "A-BxS" (whole numbers, A <= B, S >= 1, at most
// kMostFramesInRange frames); false with the reason otherwise.
bool ParseFrameRange(std::string_view text, FrameRange* range,
                     std::string* why);

// The range's frames, in order.
std::vector<uint32_t> FramesOf(const FrameRange& range);

}  // namespace devhost
