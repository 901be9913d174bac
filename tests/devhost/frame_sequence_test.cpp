// Frame patterns and frame ranges: each accepted form, the names a pattern
// gives and takes back, and the refusals with their reasons.
#include "devhost/tool/options/frame_sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using devhost::FramePattern;
using devhost::FrameRange;
using devhost::PatternKind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Parses a text that the test expects to be a pattern. EXPECT is used because ASSERT returns
// without a value and so cannot stand in a function that returns one; on a failure the reason is
// reported and the caller carries on with whatever the pattern holds.
FramePattern Sequence(const std::string& text) {
  FramePattern pattern;
  std::string why;
  EXPECT_EQ(devhost::ParseFramePattern(text, &pattern, &why),
            PatternKind::kSequence)
      << text << ": " << why;
  return pattern;
}

TEST(FramePattern, EachFormGivesTheFramesNames) {
  struct Case {
    const char* text;
    uint32_t frame;
    const char* path;
  };
  // The width is a minimum: #### turns 7 into 0007 but lets 12345 keep its five digits. %04d means
  // the same as ####, and %d the same as a single #. Only the file name is searched, so the # in
  // take#1 stays as it is and does not clash with %02d.
  const Case cases[] = {
      {"shot/f.####.png", 7, "shot/f.0007.png"},
      {"shot/f.####.png", 12345, "shot/f.12345.png"},  // wider than the run
      {"f#.png", 0, "f0.png"},
      {"#########.png", 999999999, "999999999.png"},
      {"a/b.c/f.%04d.png", 42, "a/b.c/f.0042.png"},
      {"f.%d.png", 42, "f.42.png"},
      {"f.%01d.png", 3, "f.3.png"},
      {"f.%09d.png", 1, "f.000000001.png"},
      {"100%%_%03d.png", 5, "100%_005.png"},  // %% is a % itself
      {"50%_###.png", 5, "50%_005.png"},      // a % beside # stays as it is
      {"take#1/f.%02d.png", 9, "take#1/f.09.png"},  // # in a folder name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devhost::FramePath(Sequence(c.text), c.frame), c.path) << c.text;
  }
}

// A % alone does not make a pattern: a%b.png and %x.png are plain names, while the next test
// refuses f.%04d.%s.png, where %04d has made the name a pattern and the second % then has no
// meaning.
TEST(FramePattern, OrdinaryNamesAreNotSequences) {
  for (const char* text : {"f.0001.png", "100%.png", "a%b.png", "%x.png",
                           "take#1/f.png", "", "shot/"}) {
    FramePattern pattern;
    std::string why;
    EXPECT_EQ(devhost::ParseFramePattern(text, &pattern, &why),
              PatternKind::kName)
        << text << ": " << why;
  }
}

TEST(FramePattern, MalformedPatternsSayWhy) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The limit of 9 digits matches the largest frame, 999999999. Each way of writing a width is
  // tried just past its edge: ten # signs, %010d, and a width of zero in %00d.
  const Case cases[] = {
      {"f.##.v##.png", "more than one run of #"},
      {"f.%04d.%d.png", "more than one %d"},
      {"f.%4d.png", "%4d pads with spaces"},
      {"f.##########.png", "more than 9 digits"},
      {"f.%010d.png", "width in %0Nd is 1 to 9"},
      {"f.%00d.png", "width in %0Nd is 1 to 9"},
      {"f.%04d.%s.png", "a % in the file name that is not %d"},
      {"f.##.%02d.png", "both # and %d"},
  };
  for (const Case& c : cases) {
    FramePattern pattern;
    std::string why;
    EXPECT_EQ(devhost::ParseFramePattern(c.text, &pattern, &why),
              PatternKind::kMalformed)
        << c.text;
    EXPECT_THAT(why, HasSubstr(c.reason)) << c.text;
  }
}

// A name is a frame only in the spelling FramePath gives that frame, so
// that one frame never stands for two files.
TEST(FramePattern, TakesBackOnlyTheFramesOwnNames) {
  // The pattern has a folder, but the names to match are given without one.
  const FramePattern hashes = Sequence("shot/f.####.png");
  EXPECT_EQ(devhost::MatchFrame(hashes, "f.0012.png"), 12u);
  EXPECT_EQ(devhost::MatchFrame(hashes, "f.12345.png"), 12345u);
  EXPECT_EQ(devhost::MatchFrame(hashes, "f.0000.png"), 0u);
  // With a width of 4, frame 12 is 0012 only: 012 is too short and 00012 has a zero too many.
  // 01234 fails because frame 1234 already fills the width, and 1234567890 because it has ten
  // digits.
  for (const char* name : {"f.012.png", "f.00012.png", "f.01234.png", "f..png",
                           "f.12a4.png", "f.0012.png.bak", "g.0012.png",
                           "f.0012.PNG", "f.-012.png", "f.1234567890.png"}) {
    EXPECT_EQ(devhost::MatchFrame(hashes, name), std::nullopt) << name;
  }
  // Without a width no leading zero is allowed, except for the single 0 of frame 0.
  const FramePattern bare = Sequence("f%d.png");
  EXPECT_EQ(devhost::MatchFrame(bare, "f0.png"), 0u);
  EXPECT_EQ(devhost::MatchFrame(bare, "f10.png"), 10u);
  EXPECT_EQ(devhost::MatchFrame(bare, "f010.png"), std::nullopt);
  // Every frame's own name is taken back as that frame.
  for (uint32_t frame : {0u, 1u, 9u, 10u, 999u, 1000u, 10000u, 999999999u}) {
    // The substr drops the five characters of "shot/", as MatchFrame takes the bare file name.
    const std::string path = devhost::FramePath(hashes, frame);
    EXPECT_EQ(devhost::MatchFrame(hashes, path.substr(5)), frame) << path;
  }
}

TEST(FramePattern, FindsTheFramesAmongNamesInNumberOrder) {
  // f.02.png is left out because frame 2 is spelt 002 at this width, while f.1000.png has outgrown
  // the width and counts.
  const FramePattern pattern = Sequence("f.%03d.png");
  EXPECT_THAT(
      devhost::FramesAmong(pattern, {"f.010.png", "notes.txt", "f.002.png",
                                     "f.1000.png", "f.02.png", "f.001.png"}),
      ElementsAre(1u, 2u, 10u, 1000u));
}

TEST(FrameRange, EachFormGivesItsFrames) {
  struct Case {
    const char* text;
    std::vector<uint32_t> frames;
  };
  // The last frame is included only if a step lands on it: 1-10x3 ends on 10, and 1-11x3 also ends
  // on 10 because the next would be 13.
  const Case cases[] = {
      {"7", {7}},
      {"1-4", {1, 2, 3, 4}},
      {"0-0", {0}},
      {"1-10x3", {1, 4, 7, 10}},
      {"1-11x3", {1, 4, 7, 10}},
      {"5-5x100", {5}},
      {"999999998-999999999", {999999998, 999999999}},
      // The limit counts frames, not the span they lie across.
      {"0-1000000x1000000", {0, 1000000}},
      {"0-999999999x999999999", {0, 999999999}},
  };
  for (const Case& c : cases) {
    FrameRange range;
    std::string why;
    // ASSERT, because the frames of a range that did not parse would mean nothing.
    ASSERT_TRUE(devhost::ParseFrameRange(c.text, &range, &why))
        << c.text << ": " << why;
    EXPECT_EQ(devhost::FramesOf(range), c.frames) << c.text;
  }
  FrameRange range;
  std::string why;
  // As many frames as one range may hold, stepped or not.
  for (const char* most : {"0-999999x1", "1-1000000", "0-999999999x1000"}) {
    // Each comes to exactly 1000000 frames, counted as (last - first) / step + 1: for
    // 0-999999999x1000 that is 999999 + 1.
    ASSERT_TRUE(devhost::ParseFrameRange(most, &range, &why))
        << most << ": " << why;
    EXPECT_EQ(devhost::FramesOf(range).size(), devhost::kMostFramesInRange)
        << most;
  }
}

TEST(FrameRange, RefusalsNameTheRangeAndTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The last two rows lie just past the limit: 0-1000000 holds 1000001 frames, and 0-999999999x999
  // holds 1001001 + 1. 1000000000 is refused as a form, since a frame has at most nine digits.
  const Case cases[] = {
      {"", "not a frame range"},
      {"a-b", "not a frame range"},
      {"-5", "not a frame range"},
      {"1-", "not a frame range"},
      {"1-5x", "not a frame range"},
      {"5x2", "not a frame range"},
      {"1 - 5", "not a frame range"},
      {"1-2-3", "not a frame range"},
      {"1000000000", "not a frame range"},
      {"10-5", "the first frame comes after the last"},
      {"1-5x0", "the step is at least 1"},
      {"0-1000000", "more than 1000000 frames"},
      {"0-999999999x999", "more than 1000000 frames"},
  };
  for (const Case& c : cases) {
    FrameRange range;
    std::string why;
    EXPECT_FALSE(devhost::ParseFrameRange(c.text, &range, &why)) << c.text;
    // The reason carries the option and the text as typed, so a caller can show it as it is.
    EXPECT_THAT(why, HasSubstr(std::string("--frames ") + c.text + ": "));
    EXPECT_THAT(why, HasSubstr(c.reason)) << c.text;
  }
}

}  // namespace
