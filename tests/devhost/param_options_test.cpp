// The effect options: their text turned into Fixed numbers, colours, ratios
// and choices, and checked against what the plug-in declared at parameter
// setup (with the real plug-in linked in, and with its records altered).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "devhost/tool/options/choice_words.h"
#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/options/value_text.h"
#include "host/plugin_main.h"
#include "tests/devhost/clean_accounts.h"

namespace {

using devhost::NumberForm;
using devhost::ParamValues;
using ::testing::HasSubstr;

// One text and the verdict the parser must give for it. Rows whose form isn't kFixed carry 0 as
// value, which is a filler the test doesn't compare.
struct FixedCase {
  const char* text;
  NumberForm form;
  Fixed value;  // when form is kFixed
};

// An empty subclass, there only to give the table below its own suite name and parameter type.
class ParseFixedCases : public ::testing::TestWithParam<FixedCase> {};

TEST_P(ParseFixedCases, GivesTheNearestFixedOrRefuses) {
  const FixedCase& c = GetParam();
  // A filler that is no row's expected value. When a text is refused the test expects to find it
  // still there, so ParseFixed must leave the output alone unless it returns kFixed.
  Fixed value = 0x7E57;
  EXPECT_EQ(devhost::ParseFixed(c.text, &value), c.form) << c.text;
  EXPECT_EQ(value, c.form == NumberForm::kFixed ? c.value : 0x7E57) << c.text;
}

// A Fixed counts units of 1/65536, so 12.5 is 819200 units, or 0xC8000. The range is judged after
// rounding: 32767.99999237060546875 is 2147483647.5 units, a tie that rounds away from zero to
// 2147483648, one more than an int32_t holds, and so is outside. 32767.99998 comes to about
// 2147483646.7 units and rounds to the largest value.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFixedCases,
    ::testing::Values(
        FixedCase{"5", NumberForm::kFixed, 0x50000},
        FixedCase{"+5", NumberForm::kFixed, 0x50000},
        FixedCase{"12.5", NumberForm::kFixed, 0xC8000},
        FixedCase{"-60", NumberForm::kFixed, -0x3C0000},
        FixedCase{".5", NumberForm::kFixed, 0x8000},
        FixedCase{"5.", NumberForm::kFixed, 0x50000},
        FixedCase{"-0", NumberForm::kFixed, 0},
        // 1/65536 exactly, and the ties on either side of 0: half of
        // 1/65536 is 0.00000762939453125.
        FixedCase{"0.0000152587890625", NumberForm::kFixed, 1},
        FixedCase{"0.00000762939453125", NumberForm::kFixed, 1},
        FixedCase{"0.00000762939453124999999", NumberForm::kFixed, 0},
        FixedCase{"0.000007629394531250000001", NumberForm::kFixed, 1},
        FixedCase{"-0.00000762939453125", NumberForm::kFixed, -1},
        FixedCase{"-0.0000076293945312", NumberForm::kFixed, 0},
        // 0.1 is not a binary fraction: 6553.6 units round to 6554.
        FixedCase{"0.1", NumberForm::kFixed, 6554},
        FixedCase{"359.99", NumberForm::kFixed, 359 * 65536 + 64881},
        // The ends of what a Fixed holds.
        FixedCase{"32767.99998", NumberForm::kFixed, 0x7FFFFFFF},
        FixedCase{"-32768", NumberForm::kFixed, INT32_MIN},
        FixedCase{"32767.99999237060546875", NumberForm::kOutsideFixed, 0},
        FixedCase{"32768", NumberForm::kOutsideFixed, 0},
        FixedCase{"-32768.00001", NumberForm::kOutsideFixed, 0},
        FixedCase{"99999999999999999999", NumberForm::kOutsideFixed, 0},
        // Not decimals.
        FixedCase{"", NumberForm::kMalformed, 0},
        FixedCase{"-", NumberForm::kMalformed, 0},
        FixedCase{".", NumberForm::kMalformed, 0},
        FixedCase{"1e3", NumberForm::kMalformed, 0},
        FixedCase{"1.2.3", NumberForm::kMalformed, 0},
        FixedCase{" 5", NumberForm::kMalformed, 0},
        FixedCase{"5 ", NumberForm::kMalformed, 0},
        FixedCase{"0x10", NumberForm::kMalformed, 0},
        FixedCase{"inf", NumberForm::kMalformed, 0},
        FixedCase{"nan", NumberForm::kMalformed, 0},
        FixedCase{"--5", NumberForm::kMalformed, 0}));

// The nearest Fixed from its definition: of the two multiples of 2^-16
// around v = n / 10^d, the one nearer v, and on a tie the one further from
// zero, with the distances compared in whole numbers (k * 10^d against
// n * 65536).
Fixed NearestFixed(int64_t n, int digits) {
  // Becomes 10^digits, so that v = n / scale without any floating point in the reference answer.
  int64_t scale = 1;
  for (int i = 0; i < digits; ++i) {
    scale *= 10;
  }
  // For 0.1, n is 1 and scale 10: target is 65536, below 6553 and above 6554. The distances are 6
  // and 4, so 6554 wins. The product must fit in 64 bits; the largest n the random test passes is
  // 3 * 10^10, which gives about 2 * 10^15.
  const int64_t target = n * 65536;  // v * 65536 * scale
  int64_t below = target / scale;    // truncated toward zero
  // Truncation leaves a negative quotient on the upper side. For -0.1, -65536 / 10 gives -6553,
  // and -65530 is greater than -65536, so below must drop to -6554. Without this step toBelow
  // would be negative and the comparison would mean nothing.
  if (below * scale > target) {
    --below;
  }
  const int64_t above = below + 1;
  const int64_t toBelow = target - below * scale;
  const int64_t toAbove = above * scale - target;
  // An exact multiple also ends here: toBelow is 0 while toAbove is the whole of scale.
  if (toBelow < toAbove) {
    return static_cast<Fixed>(below);
  }
  if (toAbove < toBelow) {
    return static_cast<Fixed>(above);
  }
  // Only a tie is left. Away from zero is down for a negative n and up for a positive one. The
  // random decimals can't reach this line: with six digits or fewer, 65536 / 10^d leaves only
  // powers of 5 in the denominator, so no half occurs. The ties are in the table above.
  return static_cast<Fixed>(n < 0 ? below : above);
}

TEST(ParseFixed, MatchesTheNearestOnRandomDecimals) {
  // The seed is fixed, so that a failing decimal comes back on the next run of the same build.
  std::mt19937 draw(20240611);
  for (int i = 0; i < 4000; ++i) {
    // From 0 to 6 digits after the point.
    const int digits = static_cast<int>(draw() % 7);
    // Up to 30000 in magnitude whatever the digits.
    int64_t limit = 30000;
    // n counts units of the last digit, so the limit grows with the digits: with two of them it is
    // 3000000 hundredths, still 30000. Staying under 32768 is what lets the test demand kFixed for
    // each text.
    for (int d = 0; d < digits; ++d) {
      limit *= 10;
    }
    // Two 32-bit draws are joined because at six digits there are 60000000001 possible values,
    // more than one draw can tell apart.
    const uint64_t wide = (uint64_t{draw()} << 32) | draw();
    // The remainder runs from 0 to 2 * limit; taking limit away centres it on zero, with both ends
    // included.
    const int64_t n =
        static_cast<int64_t>(wide % static_cast<uint64_t>(2 * limit + 1)) -
        limit;
    const int64_t whole = std::llabs(n);
    int64_t scale = 1;
    for (int d = 0; d < digits; ++d) {
      scale *= 10;
    }
    // The sign is written on its own because the whole part can be 0 and would lose it: n = -5
    // with one digit must read "-0.5".
    std::string text = (n < 0 ? "-" : "") + std::to_string(whole / scale);
    if (digits > 0) {
      std::string fraction = std::to_string(whole % scale);
      // to_string drops leading zeros that count here. n = 1005 with three digits leaves a
      // remainder of 5, which must be written "005" to give "1.005" and not "1.5".
      fraction.insert(0, static_cast<size_t>(digits) - fraction.size(), '0');
      text += "." + fraction;
    }
    Fixed value = 0;
    // ASSERT stops at the first wrong decimal, where EXPECT could print thousands of them.
    ASSERT_EQ(devhost::ParseFixed(text, &value), NumberForm::kFixed) << text;
    ASSERT_EQ(value, NearestFixed(n, digits)) << text;
  }
}

TEST(ParseColor, ReadsHexDigitsAndBasicNames) {
  struct Case {
    const char* text;
    bool accepted;
    // Channels in the order alpha, red, green, blue. Accepted rows have alpha 0: a colour text
    // carries no alpha, and the declared default supplies it later, when the options are applied.
    Pixel8 color;
  };
  const Case cases[] = {
      {"#FF8000", true, {0, 255, 128, 0}},
      {"5ac81e", true, {0, 0x5A, 0xC8, 0x1E}},
      {"#000000", true, {0, 0, 0, 0}},
      {"#FF800", false, {}},
      {"FF80001", false, {}},
      {"##FF8000", false, {}},
      {"GG0000", false, {}},
      {"", false, {}},
      {"#", false, {}},
      // #RGB doubles each digit; without the hash three digits are no
      // colour.
      {"#f80", true, {0, 0xFF, 0x88, 0x00}},
      {"#FFF", true, {0, 255, 255, 255}},
      {"f80", false, {}},
      {"#f8", false, {}},
      {"#f80g", false, {}},
      // Names in any case.
      {"white", true, {0, 255, 255, 255}},
      {"Black", true, {0, 0, 0, 0}},
      {"RED", true, {0, 255, 0, 0}},
      {"grey", true, {0, 128, 128, 128}},
      {"gray", true, {0, 128, 128, 128}},
      {"orange", true, {0, 255, 165, 0}},
      {"reddish", false, {}},
      {"white ", false, {}},
  };
  for (const Case& c : cases) {
    // No accepted row has a 9 in it, so a channel the parser failed to write, alpha included,
    // would show. After a refusal the colour isn't looked at.
    Pixel8 color{9, 9, 9, 9};
    EXPECT_EQ(devhost::ParseColor(c.text, &color), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(color.alpha, c.color.alpha) << c.text;
      EXPECT_EQ(color.red, c.color.red) << c.text;
      EXPECT_EQ(color.green, c.color.green) << c.text;
      EXPECT_EQ(color.blue, c.color.blue) << c.text;
    }
  }
}

TEST(ParseRatio, TakesPositiveRatiosThatReduce) {
  struct Case {
    const char* text;
    // 0 can stand for refusal because an accepted numerator is positive. The two parts have
    // different limits: the denominator may reach 4294967295, but 2147483648 is already too large
    // for the signed numerator, even in a ratio below one.
    int32_t numerator;  // 0: refused
    uint32_t denominator;
    const char* rule;  // part of the refusal
  };
  const Case cases[] = {
      {"1/2", 1, 2, ""},
      {"1/1", 1, 1, ""},
      {"3/4", 3, 4, ""},
      {"1/4294967295", 1, 4294967295u, ""},
      {"3/2", 0, 0, "only ever reduces"},
      {"0/1", 0, 0, "positive"},
      {"1/0", 0, 0, "positive"},
      {"1/4294967296", 0, 0, "too large"},
      {"2147483648/4294967295", 0, 0, "too large"},
      {"1/99999999999999999999999", 0, 0, "too large"},
      {"99999999999999999999999/99999999999999999999999", 0, 0, "too large"},
      {"1", 0, 0, "N/D"},
      {"1/", 0, 0, "N/D"},
      {"/2", 0, 0, "N/D"},
      {"-1/2", 0, 0, "N/D"},
      {"1/2/3", 0, 0, "N/D"},
      {"0.5/1", 0, 0, "N/D"},
  };
  for (const Case& c : cases) {
    // 7/7 is no row's answer, so an accepted ratio must really have been written.
    devhost::Ratio ratio{7, 7};
    std::string why;
    const bool accepted = devhost::ParseRatio(c.text, &ratio, &why);
    EXPECT_EQ(accepted, c.numerator != 0) << c.text;
    if (accepted) {
      EXPECT_EQ(ratio.numerator, c.numerator) << c.text;
      EXPECT_EQ(ratio.denominator, c.denominator) << c.text;
    } else {
      // Only a part of the reason is compared, enough to tell which rule refused the text.
      EXPECT_THAT(why, HasSubstr(c.rule)) << c.text;
    }
  }
}

// A choice keeps all its words, in lower case and joined by hyphens, while an option takes only
// the first word of the declared name: "Show Bevel:" becomes "show".
TEST(OptionWords, FollowTheDeclaredNames) {
  EXPECT_EQ(devhost::ChoiceWord("Pillow Emboss"), "pillow-emboss");
  EXPECT_EQ(devhost::ChoiceWord("Up"), "up");
  EXPECT_EQ(devhost::OptionWord("Show Bevel:"), "show");
  EXPECT_EQ(devhost::OptionWord("Color"), "color");
  // The second argument is the number of decimals. 0x140000 is 20 * 65536, and 0x18000 is 1.5,
  // which rounds to "2" when no decimals are asked for.
  EXPECT_EQ(devhost::FixedText(0x140000, 1), "20.0");
  EXPECT_EQ(devhost::FixedText(0x18000, 0), "2");
}

// The options applied to the records the real plug-in declares.
class DeclaredOptions : public CleanAccountsTest {
 protected:
  // Each test gets its own session. Both setup calls must succeed before Declared() has records to
  // give; if one fails, the ASSERT keeps the test body from running.
  void SetUp() override {
    CleanAccountsTest::SetUp();
    session_ = std::make_unique<devhost::Session>(PluginMain);
    ASSERT_EQ(session_->GlobalSetup(), kHostOk);
    ASSERT_EQ(session_->ParamsSetup(), kHostOk);
  }
  void TearDown() override {
    // The session ends before the base class's TearDown, in the reverse order of SetUp.
    session_.reset();
    CleanAccountsTest::TearDown();
  }

  // The records belong to the session and are lent as const. Tests that change one work on a copy.
  const std::vector<ParamRecord>& Declared() const {
    return session_->DeclaredParams();
  }

  // Parses and applies; the refusal's text in *why.
  bool Apply(const devhost::EffectOptionText& text,
             devhost::EffectSettings* settings, std::string* why) {
    devhost::ParsedEffectOptions parsed;
    // The form of the texts is checked first; if that refuses, && skips the check against the
    // declarations, so why holds the reason of the stage that failed.
    return devhost::ParseEffectOptions(text, &parsed, why) &&
           devhost::ApplyEffectOptions(Declared(), parsed, settings, why);
  }

  std::unique_ptr<devhost::Session> session_;
};

// Compares field by field with EXPECT, so one run shows each field that differs. A field added to
// ParamValues needs a line here, or a difference in it goes unnoticed.
void ExpectSameValues(const ParamValues& actual, const ParamValues& expected) {
  EXPECT_EQ(actual.color.alpha, expected.color.alpha);
  EXPECT_EQ(actual.color.red, expected.color.red);
  EXPECT_EQ(actual.color.green, expected.color.green);
  EXPECT_EQ(actual.color.blue, expected.color.blue);
  EXPECT_EQ(actual.angle, expected.angle);
  EXPECT_EQ(actual.depth, expected.depth);
  EXPECT_EQ(actual.blur, expected.blur);
  EXPECT_EQ(actual.direction, expected.direction);
  EXPECT_EQ(actual.style, expected.style);
  EXPECT_EQ(actual.showBevel, expected.showBevel);
}

TEST_F(DeclaredOptions, StillMatchTheDeclaredParameters) {
  // An empty string is the answer for a match; otherwise the string says what differs, as the
  // altered declarations below show.
  EXPECT_EQ(devhost::CheckDeclaredParams(Declared()), "");
}

TEST_F(DeclaredOptions, NoneGivenAreTheDeclaredDefaults) {
  devhost::EffectSettings settings;
  std::string why;
  ASSERT_TRUE(Apply({}, &settings, &why)) << why;
  // 120 degrees, Depth and Blur 5.0, Down, Emboss, Shadow, opaque white.
  ExpectSameValues(
      settings.values,
      ParamValues{{255, 255, 255, 255}, 0x780000, 0x50000, 0x50000, 2, 1, 2});
  // Without a downsample option both directions stay at full size, 1/1.
  EXPECT_EQ(settings.downsampleX.numerator, 1);
  EXPECT_EQ(settings.downsampleX.denominator, 1u);
  EXPECT_EQ(settings.downsampleY.numerator, 1);
  EXPECT_EQ(settings.downsampleY.denominator, 1u);
}

TEST_F(DeclaredOptions, EachGivenOptionTakesItsPlace) {
  // Each value given here differs from its declared default, so an option that was dropped on the
  // way would show. 45.5 degrees, for one, is 0x2D8000 where the default is 0x780000.
  devhost::EffectOptionText text;
  text.values[devhost::kOptionColor] = "#5AC81E";
  text.values[devhost::kOptionAngle] = "45.5";
  text.values[devhost::kOptionDepth] = "7";
  text.values[devhost::kOptionBlur] = "12.5";
  text.values[devhost::kOptionDirection] = "up";
  text.values[devhost::kOptionStyle] = "pillow-emboss";
  text.values[devhost::kOptionShow] = "highlight";
  text.downsampleX = "1/2";
  text.downsampleY = "1/4";
  devhost::EffectSettings settings;
  std::string why;
  ASSERT_TRUE(Apply(text, &settings, &why)) << why;
  // The colour keeps the declared default's alpha.
  ExpectSameValues(
      settings.values,
      ParamValues{
          {255, 0x5A, 0xC8, 0x1E}, 0x2D8000, 0x70000, 0xC8000, 1, 2, 1});
  EXPECT_EQ(settings.downsampleX.denominator, 2u);
  EXPECT_EQ(settings.downsampleY.denominator, 4u);
}

TEST_F(DeclaredOptions, OneRatioSetsBothDirections) {
  devhost::EffectOptionText text;
  // Only the common ratio is given. A numerator other than 1 shows that both parts are copied to
  // both directions.
  text.downsample = "2/3";
  devhost::EffectSettings settings;
  std::string why;
  ASSERT_TRUE(Apply(text, &settings, &why)) << why;
  EXPECT_EQ(settings.downsampleX.numerator, 2);
  EXPECT_EQ(settings.downsampleX.denominator, 3u);
  EXPECT_EQ(settings.downsampleY.numerator, 2);
  EXPECT_EQ(settings.downsampleY.denominator, 3u);
}

struct RangeCase {
  // Index into EffectOptionText::values, one of the kOption constants.
  size_t option;
  const char* text;
  bool accepted;
  Fixed value;          // when accepted
  const char* message;  // part of the refusal
};

// The fixture already derives from the gtest Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DeclaredRanges : public DeclaredOptions,
                       public ::testing::WithParamInterface<RangeCase> {};

TEST_P(DeclaredRanges, AreTheDeclaredOnesOnTheRoundedValue) {
  const RangeCase& c = GetParam();
  devhost::EffectOptionText text;
  text.values[c.option] = c.text;
  devhost::EffectSettings settings;
  std::string why;
  ASSERT_EQ(Apply(text, &settings, &why), c.accepted) << why;
  if (c.accepted) {
    // An option that is neither depth nor blur is read as the angle, so a row for another option
    // needs its own branch here.
    const Fixed set = c.option == devhost::kOptionDepth ? settings.values.depth
                      : c.option == devhost::kOptionBlur
                          ? settings.values.blur
                          : settings.values.angle;
    EXPECT_EQ(set, c.value);
  } else {
    EXPECT_THAT(why, HasSubstr(c.message));
  }
}

// Limits are inclusive and apply to the rounded number. 0.99999 is 65535.34 units and rounds to
// 65535, one short of 1.0, so it is refused. 40000 fails earlier, because no Fixed can hold it,
// which is why its message gives the limits of the type and not a declared range.
INSTANTIATE_TEST_SUITE_P(
    Edges, DeclaredRanges,
    ::testing::Values(
        RangeCase{devhost::kOptionDepth, "1", true, 0x10000, ""},
        RangeCase{devhost::kOptionDepth, "20", true, 0x140000, ""},
        RangeCase{devhost::kOptionDepth, "0.99999", false, 0,
                  "--depth 0.99999: out of range; \"Depth\" accepts 1.0 to "
                  "20.0"},
        RangeCase{devhost::kOptionDepth, "20.1", false, 0, "1.0 to 20.0"},
        RangeCase{devhost::kOptionBlur, "0", true, 0, ""},
        RangeCase{devhost::kOptionBlur, "50", true, 0x320000, ""},
        // Rounds to 50.0 exactly, so it is in range; the next one rounds
        // one unit above.
        RangeCase{devhost::kOptionBlur, "50.000007", true, 0x320000, ""},
        RangeCase{devhost::kOptionBlur, "50.00001", false, 0, "0.0 to 50.0"},
        RangeCase{devhost::kOptionBlur, "-0.1", false, 0,
                  "\"Blur\" accepts 0.0 to 50.0"},
        // The angle declares no range: any Fixed goes, and it is not
        // brought into 0 to 360.
        RangeCase{devhost::kOptionAngle, "-725.25", true, -725 * 65536 - 16384,
                  ""},
        RangeCase{devhost::kOptionAngle, "40000", false, 0,
                  "-32768 to 32767.99998"},
        RangeCase{devhost::kOptionDepth, "five", false, 0,
                  "--depth five: not a decimal number"}));

// devhost's one list of the parameters matches what the plug-in declares,
// and ParamValues starts at the declared defaults.
TEST_F(DeclaredOptions, SlotsAndInitialValuesAreTheDeclaredOnes) {
  // ASSERT, because the loops below index the declared records by slot and would run past the end
  // of a shorter list.
  ASSERT_EQ(Declared().size(), devhost::kParamSlotCount);
  for (size_t i = 0; i < devhost::kParamSlotCount; ++i) {
    EXPECT_EQ(Declared()[i].kind, devhost::kParamSlots[i].kind) << i;
  }
  const devhost::ParamValues declared = devhost::DefaultValuesOf(Declared());
  const devhost::ParamValues initial;
  // Compares the four channels in one go.
  EXPECT_EQ(std::memcmp(&declared.color, &initial.color, sizeof(Pixel8)), 0);
  EXPECT_EQ(declared.angle, initial.angle);
  EXPECT_EQ(declared.depth, initial.depth);
  EXPECT_EQ(declared.blur, initial.blur);
  EXPECT_EQ(declared.direction, initial.direction);
  EXPECT_EQ(declared.style, initial.style);
  EXPECT_EQ(declared.showBevel, initial.showBevel);
  // Each slot's value lands where its kind keeps it, and nowhere else.
  devhost::ParamValues values;
  // Each field gets a number of its own, so a value that landed in the wrong slot can be
  // recognised.
  values.color = {1, 2, 3, 4};
  values.angle = 11;
  values.depth = 12;
  values.blur = 13;
  values.direction = 14;
  values.style = 15;
  values.showBevel = 16;
  // Indexed by slot: 1 to 3 are angle, depth and blur. The 0 in front only fills the place of the
  // colour, which has its own branch below.
  const Fixed numbers[] = {0, 11, 12, 13};
  for (size_t i = 0; i < devhost::kParamSlotCount; ++i) {
    // Works on a copy, since the session's records are const and must stay as declared.
    ParamRecord record = Declared()[i];
    devhost::PutParamValue(values, i, &record);
    if (record.kind == kParamColor) {
      EXPECT_EQ(record.value.color.value.blue, 4);
    } else if (record.kind == kParamPopup) {
      // The popups are slots 4 to 6 and were given 14 to 16 in that order, so slot 5, the style,
      // must hold 14 + 1 = 15.
      EXPECT_EQ(record.value.popup.value, int32_t(14 + (i - 4))) << i;
    } else {
      EXPECT_EQ(record.value.slider.value, numbers[i]) << i;
    }
  }
}

TEST_F(DeclaredOptions, ChoicesAreTheDeclaredNamesAsWords) {
  struct Case {
    size_t option;
    const char* word;
    // Choices count from 1 in the order declared, which leaves 0 free to mark a refusal.
    int32_t choice;  // 0: refused
    const char* message;
  };
  const Case cases[] = {
      {devhost::kOptionDirection, "up", 1, ""},
      {devhost::kOptionDirection, "down", 2, ""},
      {devhost::kOptionStyle, "emboss", 1, ""},
      {devhost::kOptionStyle, "pillow-emboss", 2, ""},
      {devhost::kOptionShow, "highlight", 1, ""},
      {devhost::kOptionShow, "shadow", 2, ""},
      // Any case, but the word's own hyphen.
      {devhost::kOptionDirection, "UP", 1, ""},
      {devhost::kOptionStyle, "Pillow-Emboss", 2, ""},
      {devhost::kOptionShow, "Highlight", 1, ""},
      {devhost::kOptionStyle, "Pillow Emboss", 0,
       "--style Pillow Emboss: not a choice of \"Style\"; choose emboss or "
       "pillow-emboss"},
      {devhost::kOptionDirection, "sideways", 0, "choose up or down"},
      {devhost::kOptionShow, "both", 0, "choose highlight or shadow"},
  };
  for (const Case& c : cases) {
    devhost::EffectOptionText text;
    text.values[c.option] = c.word;
    devhost::EffectSettings settings;
    std::string why;
    ASSERT_EQ(Apply(text, &settings, &why), c.choice != 0) << c.word;
    if (c.choice == 0) {
      EXPECT_THAT(why, HasSubstr(c.message));
      // A refused word has set nothing to compare, so the rest of the loop is skipped.
      continue;
    }
    const int32_t set =
        c.option == devhost::kOptionDirection ? settings.values.direction
        : c.option == devhost::kOptionStyle   ? settings.values.style
                                              : settings.values.showBevel;
    EXPECT_EQ(set, c.choice) << c.word;
  }
}

TEST_F(DeclaredOptions, AnAlteredDeclarationNoLongerMatches) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*alter)(std::vector<ParamRecord>*);
    const char* message;
  };
  // Messages count parameters from 1 while the vector counts from 0, so altering (*r)[2] is
  // reported as parameter 3.
  const Case cases[] = {
      {"one fewer", [](std::vector<ParamRecord>* r) { r->pop_back(); },
       "declared 6 parameters"},
      {"Depth a popup",
       [](std::vector<ParamRecord>* r) { (*r)[2].kind = kParamPopup; },
       "parameter 3 \"Depth\" is declared as kind 7; --depth sets a slider"},
      {"Blur renamed",
       [](std::vector<ParamRecord>* r) {
         std::snprintf((*r)[3].name, sizeof((*r)[3].name), "Softness");
       },
       "parameter 4 \"Softness\" is no longer what --blur names"},
      {"Style without choices",
       [](std::vector<ParamRecord>* r) {
         (*r)[5].value.popup.choiceNames = "";
       },
       "parameter 6 \"Style\" declares no choices"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one alteration doesn't carry over into the next.
    std::vector<ParamRecord> declared = Declared();
    c.alter(&declared);
    EXPECT_THAT(devhost::CheckDeclaredParams(declared), HasSubstr(c.message))
        << c.what;
    devhost::EffectSettings settings;
    std::string why;
    // No option is given, and the call must still fail: the declarations are checked even when
    // their defaults would do.
    EXPECT_FALSE(devhost::ApplyEffectOptions(
        declared, devhost::ParsedEffectOptions{}, &settings, &why))
        << c.what;
  }
}

// These refusals come from ParseEffectOptions alone, which is handed no declarations, so the test
// needs neither a session nor the fixture.
TEST(EffectOptions, FormIsCheckedBeforeThePlugInIsAsked) {
  struct Case {
    const char* what;
    void (*set)(devhost::EffectOptionText*);
    const char* message;
  };
  const Case cases[] = {
      {"colour",
       [](devhost::EffectOptionText* t) {
         t->values[devhost::kOptionColor] = "reddish";
       },
       "--color reddish: not a colour"},
      {"angle",
       [](devhost::EffectOptionText* t) {
         t->values[devhost::kOptionAngle] = "1e2";
       },
       "--angle 1e2: not a decimal number"},
      {"downsample",
       [](devhost::EffectOptionText* t) { t->downsample = "2/1"; },
       "--downsample 2/1: N must not exceed D"},
      {"downsample-y",
       [](devhost::EffectOptionText* t) {
         // The ratio for x is good, so the refusal must come from y and must name --downsample-y.
         t->downsampleX = "1/2";
         t->downsampleY = "0/2";
       },
       "--downsample-y 0/2: N and D must both be positive"},
  };
  for (const Case& c : cases) {
    devhost::EffectOptionText text;
    c.set(&text);
    devhost::ParsedEffectOptions parsed;
    std::string why;
    EXPECT_FALSE(devhost::ParseEffectOptions(text, &parsed, &why)) << c.what;
    EXPECT_THAT(why, HasSubstr(c.message)) << c.what;
  }
}

}  // namespace
