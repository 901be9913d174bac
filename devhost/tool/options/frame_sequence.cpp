/*
 * Reads frame patterns and frame ranges into values, and turns those values back into file names
 * and frame lists. ParseFramePattern cuts off the folder, tries the printf form and then the #
 * form on the file name, and fills a FramePattern. FramePath and MatchFrame apply that pattern in
 * opposite directions, and FramesAmong filters a list of names through MatchFrame. ParseFrameRange
 * checks a range before FramesOf expands it. Numbers in the text go through FrameNumber, whose
 * nine-digit limit keeps the 32-bit arithmetic from overflowing.
 */
#include "devhost/tool/options/frame_sequence.h"

#include <algorithm>
#include <cstdio>

namespace devhost {
namespace {

constexpr uint32_t kWidestNumber = 9;  // digits of kLastFrameNumber

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole of `text` as a number no larger than kLastFrameNumber.
std::optional<uint32_t> FrameNumber(std::string_view text) {
  // The length test counts leading zeros, so "0000000001" is refused although its value is 1.
  // Empty text needs its own test because all_of is true for no characters.
  if (text.empty() || text.size() > kWidestNumber ||
      !std::all_of(text.begin(), text.end(), IsDigit)) {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (const char c : text) {
    value = value * 10 + uint32_t(c - '0');  // at most 999999999
  }
  return value;
}

// Gives 0 when there is no separator, and the text's length when it ends in one, which leaves an
// empty file name.
size_t FileNameStart(std::string_view text) {
#ifdef _WIN32
  const size_t separator = text.find_last_of("/\\");
#else
  const size_t separator = text.find_last_of('/');
#endif
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// A run of # in `name`: kSequence with the prefix, suffix and width set.
PatternKind HashPattern(std::string_view name, FramePattern* pattern,
                        std::string* why) {
  // The caller has already found a # in `name`, so `first` is a real position. For "f.####.png" it
  // is 2 and `runEnd` is 6, giving prefix "f.", suffix ".png" and width 4.
  const size_t first = name.find('#');
  const size_t end = name.find_first_not_of('#', first);
  const size_t runEnd = end == std::string_view::npos ? name.size() : end;
  if (name.find('#', runEnd) != std::string_view::npos) {
    *why =
        "more than one run of # in the file name; one run stands for the "
        "frame number";
    return PatternKind::kMalformed;
  }
  if (runEnd - first > kWidestNumber) {
    *why = "a frame number of more than 9 digits";
    return PatternKind::kMalformed;
  }
  pattern->prefix = std::string(name.substr(0, first));
  pattern->suffix = std::string(name.substr(runEnd));
  pattern->width = uint32_t(runEnd - first);
  return PatternKind::kSequence;
}

// The printf form: one %d or %0Nd, every other % written %%. A name with
// no such conversion is an ordinary name, its % kept as they are.
PatternKind PrintfPattern(std::string_view name, FramePattern* pattern,
                          std::string* why) {
  std::string prefix;
  std::string suffix;
  bool converted = false;
  bool stray = false;  // a % that is neither %% nor the conversion
  for (size_t i = 0; i < name.size(); ++i) {
    // Literal characters collect in the prefix until the conversion is met, and in the suffix from
    // then on.
    std::string& out = converted ? suffix : prefix;
    if (name[i] != '%') {
      out += name[i];
      continue;
    }
    if (i + 1 < name.size() && name[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < name.size() && IsDigit(name[j])) {
      ++j;
    }
    // Only the % is copied here; the characters after it are read again as ordinary ones. Whether
    // a stray % is an error isn't known until the whole name has been read.
    if (j >= name.size() || name[j] != 'd') {
      stray = true;
      out += '%';
      continue;
    }
    const std::string_view digits = name.substr(i + 1, j - i - 1);
    if (converted) {
      *why =
          "more than one %d in the file name; one stands for the frame "
          "number";
      return PatternKind::kMalformed;
    }
    // "%4d" would pad with spaces in printf, so it is refused with "%04d" as the suggestion. The
    // digits are a view without a terminating null, hence the explicit lengths.
    if (!digits.empty() && digits[0] != '0') {
      char text[96];
      std::snprintf(text, sizeof(text),
                    "%%%.*sd pads with spaces; frame numbers are padded with "
                    "zeros (%%0%.*sd)",
                    int(digits.size()), digits.data(), int(digits.size()),
                    digits.data());
      *why = text;
      return PatternKind::kMalformed;
    }
    // The digits are now empty or begin with 0. "%d" and "%0d" mean width 1, "%04d" reads the "4"
    // after the zero, and "%00d" and "%010d" fail the check below with 0 and 10.
    const std::optional<uint32_t> width = digits.size() <= 1
                                              ? std::optional<uint32_t>(1)
                                              : FrameNumber(digits.substr(1));
    if (!width.has_value() || *width == 0 || *width > kWidestNumber) {
      *why = "the frame number's width in %0Nd is 1 to 9";
      return PatternKind::kMalformed;
    }
    pattern->width = *width;
    converted = true;
    // Leaves `i` on the 'd', which the loop's own increment then steps over.
    i = j;
  }
  // This must come before the stray test: "100%.png" has a stray % but no conversion, so it is an
  // ordinary name and not a malformed pattern.
  if (!converted) {
    return PatternKind::kName;
  }
  if (stray) {
    *why = "a % in the file name that is not %d; write a % itself as %%";
    return PatternKind::kMalformed;
  }
  pattern->prefix = std::move(prefix);
  pattern->suffix = std::move(suffix);
  return PatternKind::kSequence;
}

}  // namespace

// `*pattern` is written only for kSequence; for the other two kinds it keeps what the caller had
// in it.
PatternKind ParseFramePattern(std::string_view text, FramePattern* pattern,
                              std::string* why) {
  const size_t start = FileNameStart(text);
  const std::string_view name = text.substr(start);
  FramePattern result;
  result.folder = std::string(text.substr(0, start));
  PatternKind kind = PrintfPattern(name, &result, why);
  // The printf form is tried first so that a name using both forms is caught, even when its printf
  // part is itself malformed. HashPattern cuts up the name as typed, so "%%" next to a # run stays
  // two characters.
  if (name.find('#') != std::string_view::npos) {
    if (kind != PatternKind::kName) {
      *why = "both # and %d in the file name; use one of them";
      return PatternKind::kMalformed;
    }
    kind = HashPattern(name, &result, why);
  }
  if (kind == PatternKind::kSequence) {
    *pattern = std::move(result);
  }
  return kind;
}

std::string FramePath(const FramePattern& pattern, uint32_t frame) {
  std::string number = std::to_string(frame);
  // The test also keeps the unsigned subtraction from wrapping. A number longer than the width is
  // written whole: frame 123 at width 2 gives "123".
  if (number.size() < pattern.width) {
    number.insert(0, pattern.width - number.size(), '0');
  }
  return pattern.folder + pattern.prefix + number + pattern.suffix;
}

std::optional<uint32_t> MatchFrame(const FramePattern& pattern,
                                   std::string_view fileName) {
  const size_t fixed = pattern.prefix.size() + pattern.suffix.size();
  // At least one character must be left for the number. This also stops prefix and suffix from
  // sharing characters: "a1b" begins with "a1" and ends with "1b", but is too short for both.
  if (fileName.size() <= fixed ||
      fileName.substr(0, pattern.prefix.size()) != pattern.prefix ||
      fileName.substr(fileName.size() - pattern.suffix.size()) !=
          pattern.suffix) {
    return std::nullopt;
  }
  const std::string_view digits =
      fileName.substr(pattern.prefix.size(), fileName.size() - fixed);
  const std::optional<uint32_t> frame = FrameNumber(digits);
  // Only the frame's own spelling: 0012 under #### but not 012 or 00012.
  if (!frame.has_value() ||
      digits.size() !=
          std::max<size_t>(pattern.width, std::to_string(*frame).size())) {
    return std::nullopt;
  }
  return frame;
}

std::vector<uint32_t> FramesAmong(const FramePattern& pattern,
                                  const std::vector<std::string>& fileNames) {
  std::vector<uint32_t> frames;
  for (const std::string& name : fileNames) {
    if (const std::optional<uint32_t> frame = MatchFrame(pattern, name)) {
      frames.push_back(*frame);
    }
  }
  // Sorts by number, not by text, so with width 1 frame 2 comes before frame 10. A name listed
  // twice gives its frame twice.
  std::sort(frames.begin(), frames.end());
  return frames;
}

bool ParseFrameRange(std::string_view text, FrameRange* range,
                     std::string* why) {
  const auto refuse = [&](const std::string& reason) {
    *why = "--frames " + std::string(text) + ": " + reason;
    return false;
  };
  const size_t dash = text.find('-');
  // The x is looked for only after the dash. "1-100x2" has its dash at 1 and its x at 5, so the
  // parts are "1", "100" and "2"; a lone "7" serves as both first and last, with step 1.
  const size_t times =
      text.find('x', dash == std::string_view::npos ? 0 : dash);
  const std::string_view firstText = text.substr(0, dash);
  const std::string_view lastText =
      dash == std::string_view::npos
          ? firstText
          : text.substr(dash + 1, times == std::string_view::npos
                                      ? std::string_view::npos
                                      : times - dash - 1);
  const std::optional<uint32_t> first = FrameNumber(firstText);
  const std::optional<uint32_t> last = FrameNumber(lastText);
  const std::optional<uint32_t> step =
      times == std::string_view::npos ? std::optional<uint32_t>(1)
                                      : FrameNumber(text.substr(times + 1));
  if (!first.has_value() || !last.has_value() || !step.has_value() ||
      (dash == std::string_view::npos && times != std::string_view::npos)) {
    return refuse(
        "not a frame range; give A-B or A-BxS in whole frame numbers from 0 "
        "to 999999999 (1-100, or 1-100x2 for every second frame)");
  }
  // This check and the next must precede the frame count, which subtracts unsigned numbers and
  // divides by the step.
  if (*first > *last) {
    return refuse("the first frame comes after the last");
  }
  if (*step == 0) {
    return refuse("the step is at least 1");
  }
  // The range holds one frame more than this quotient, hence >=. "0-999999" is exactly 1000000
  // frames and passes; "0-1000000" is refused.
  if ((*last - *first) / *step >= kMostFramesInRange) {
    return refuse("more than " + std::to_string(kMostFramesInRange) +
                  " frames in one range");
  }
  *range = FrameRange{*first, *last, *step};
  return true;
}

std::vector<uint32_t> FramesOf(const FrameRange& range) {
  std::vector<uint32_t> frames;
  // Needs a step of at least 1 and first <= last, as ParseFrameRange ensures. 1-100x2 gives 99 / 2
  // + 1 = 50 frames, the last being 99.
  frames.reserve((range.last - range.first) / range.step + 1);
  // The 64-bit counter can pass `last` without wrapping, even for a range that ends near the top
  // of uint32_t.
  for (uint64_t frame = range.first; frame <= range.last; frame += range.step) {
    frames.push_back(uint32_t(frame));
  }
  return frames;
}

}  // namespace devhost
