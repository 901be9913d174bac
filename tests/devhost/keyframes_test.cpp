// Keyframes: the value at the ends, between the keys and outside them,
// rounded the same on every build, and the text each frame's settings take.
#include "devhost/tool/options/keyframes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using devhost::Keyframe;
using ::testing::HasSubstr;

std::vector<Keyframe> Keys(const std::string& text) {
  std::vector<Keyframe> keys;
  std::string why;
  EXPECT_TRUE(devhost::ParseKeyframes(text, &keys, &why))
      << text << ": " << why;
  return keys;
}

TEST(Keyframes, AreLinearBetweenTheKeysAndHeldOutside) {
  const struct {
    const char* keys;
    uint32_t frame;
    Fixed value;
  } cases[] = {
      {"1:0,24:360", 0, 0},           // before the first: held
      {"1:0,24:360", 1, 0},           // the first key
      {"1:0,24:360", 24, 360 << 16},  // the last key
      {"1:0,24:360", 25, 360 << 16},  // after the last: held
      {"1:0,24:360", 4000000000u, 360 << 16},
      {"1:0,3:90", 2, 45 << 16},        // half way
      {"24:360,1:0", 2, 1025781},       // keys in any order: 360/23
      {"1:0,24:360", 12, 11283590},     // 360 * 11/23 = 172.1739...
      {"0:10,10:0,20:10", 5, 5 << 16},  // down, then up again
      {"0:10,10:0,20:10", 15, 5 << 16},
      {"0:-90,2:-0.00002", 1, -2949120},  // a tie: on toward the next key
      {"0:2,1:-1", 0, 2 << 16},
      {"0:0.00003,2:0", 1, 1},  // 2 Fixed to 0: a tie, 1
      {"5:7.5", 1, 0x78000},    // one key holds everywhere
      // The widest span and range: no step overflows.
      {"0:-32768,4294967295:32767.99998", 2147483648u, 0},
      {"0:-32768,4294967295:32767.99998", 4294967294u, Fixed(0x7FFFFFFF) - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(devhost::KeyframeValue(Keys(c.keys), c.frame), c.value)
        << c.keys << " at " << c.frame;
  }
}

TEST(Keyframes, RefuseWhatIsNotFrameAndValue) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "is not a keyframe"},
      {"1:0,", "\"\" is not a keyframe"},
      {"1:0;2:5", "the value is not a number"},
      {"a:0", "the frame must be a whole number"},
      {"-1:0", "the frame must be a whole number"},
      {"4294967296:0", "the frame must be a whole number"},
      {"1:", "the value is not a number"},
      {"1:40000", "the value is not a number"},
      {"3:1,3:2", "frame 3 has two keys"},
  };
  for (const auto& c : cases) {
    std::vector<Keyframe> keys;
    std::string why;
    EXPECT_FALSE(devhost::ParseKeyframes(c.text, &keys, &why)) << c.text;
    EXPECT_THAT(why, HasSubstr(c.why)) << c.text;
  }
}

TEST(Keyframes, EachFramesSettingsAreTypedValues) {
  devhost::SettingsOptionText given;
  given.effect.values[devhost::kOptionAngle] = "1:0,24:360";
  given.effect.values[devhost::kOptionDepth] = "7";
  given.composite.highlightOpacity = "1:0,4:75";
  given.composite.shadowColor = "navy";
  std::string why;
  ASSERT_TRUE(devhost::CheckKeyframes(given, &why)) << why;
  EXPECT_TRUE(devhost::HasKeyframes(given));
  EXPECT_EQ(devhost::KeyframeNumbers(given), (std::vector<uint32_t>{1, 4, 24}));
  const devhost::SettingsOptionText at = devhost::SettingsAtFrame(given, 12);
  EXPECT_EQ(at.effect.values[devhost::kOptionAngle], "172.17392");
  EXPECT_EQ(at.effect.values[devhost::kOptionDepth], "7");
  EXPECT_EQ(at.composite.highlightOpacity, "75");
  EXPECT_EQ(at.composite.shadowColor, "navy");
  // An opacity is a whole percentage: 37.5 at frame 2.5 of 1 to 4, 25 at 2.
  EXPECT_EQ(devhost::SettingsAtFrame(given, 2).composite.highlightOpacity,
            "25");
  given.composite.highlightOpacity = "0:0,8:75";
  EXPECT_EQ(devhost::SettingsAtFrame(given, 4).composite.highlightOpacity,
            "38");  // 37.5, a half away from zero
  // A single value is not keyframes, and an option of one value takes none.
  devhost::SettingsOptionText plain;
  plain.effect.values[devhost::kOptionAngle] = "-60";
  EXPECT_FALSE(devhost::HasKeyframes(plain));
  plain.composite.background = "1:white";
  EXPECT_FALSE(devhost::CheckKeyframes(plain, &why));
  EXPECT_THAT(why, HasSubstr("--background: takes one value"));
}

}  // namespace
