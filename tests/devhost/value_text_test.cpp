// The small pieces every option's text goes through: short decimals,
// percentages, and the split of a popup's choice list.
#include "devhost/tool/options/value_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/tool/options/choice_words.h"
#include "devhost/tool/options/param_description.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ShortFixedText, DropsTrailingZerosDownToTheLeastDigits) {
  struct Case {
    Fixed value;
    int leastDigits;
    const char* text;
  };
  // Fixed keeps 16 fraction bits, so 65536 is one: -(3 << 15) is -98304, or -1.5, and 16384 adds a
  // quarter. A raw value of 1 is 0.0000152..., which five decimals round to 0.00002. The least
  // digits only stop the trimming: 120 keeps one zero when asked for one digit, while -1.5 is the
  // same for 0 and 1.
  const Case cases[] = {
      {120 << 16, 0, "120"},
      {120 << 16, 1, "120.0"},
      {-(3 << 15), 0, "-1.5"},
      {-(3 << 15), 1, "-1.5"},
      {1, 0, "0.00002"},
      {0, 0, "0"},
      {0, 1, "0.0"},
      {(10 << 16) + 16384, 0, "10.25"},
      {(100 << 16) + 32768, 1, "100.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devhost::ShortFixedText(c.value, 5, c.leastDigits), c.text)
        << c.value << " keeping " << c.leastDigits;
  }
}

TEST(ParsePercent, TakesWholePercentagesUpToAHundred) {
  struct Case {
    const char* text;
    bool taken;
    int32_t percent;
  };
  const Case cases[] = {
      {"0", true, 0},   {"75", true, 75},  {"100", true, 100},
      {"007", true, 7}, {"101", false, 0}, {"1000", false, 0},
      {"", false, 0},   {"-1", false, 0},  {"+5", false, 0},
      {"5%", false, 0}, {"2.5", false, 0}, {" 5", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a call that returns true without storing a number fails the check
    // below. After a refusal the number is left unchecked.
    int32_t percent = -1;
    EXPECT_EQ(devhost::ParsePercent(c.text, &percent), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(percent, c.percent) << c.text;
    }
  }
}

// A list of no text declares no choice when it is read as choices, but the
// description shows what was declared: one choice without a name.
TEST(Choices, AnEmptyListIsNoChoiceYetIsShownAsDeclared) {
  EXPECT_THAT(devhost::SplitChoices("Up|Down"), ElementsAre("Up", "Down"));
  // A separator always parts two pieces, even with nothing on either side; only a null list gives
  // no pieces.
  EXPECT_THAT(devhost::SplitChoices("|"), ElementsAre("", ""));
  EXPECT_THAT(devhost::SplitChoices(""), ElementsAre(""));
  EXPECT_THAT(devhost::SplitChoices(nullptr), IsEmpty());

  ParamRecord popup{};
  popup.kind = kParamPopup;
  popup.value.popup.choiceNames = "";
  popup.value.popup.choiceCount = 1;
  popup.value.popup.defaultChoice = 1;
  EXPECT_THAT(devhost::ChoiceNames(popup), IsEmpty());
  // Choices count from 1, which leaves 0 to mean that no choice matched.
  EXPECT_EQ(devhost::ChoiceNumber(popup, ""), 0);
  EXPECT_THAT(devhost::DescribeParam(popup),
              ::testing::EndsWith("popup, default 1 \"\", choices 1 \"\""));

  popup.value.popup.choiceNames = "Emboss|Pillow Emboss";
  popup.value.popup.choiceCount = 2;
  // Matching ignores case and takes a hyphen for the space in a name, so this word finds the
  // second choice. The list below is written in that same typed form.
  EXPECT_EQ(devhost::ChoiceNumber(popup, "PILLOW-emboss"), 2);
  EXPECT_EQ(devhost::ChoiceList(popup), "emboss or pillow-emboss");
}

}  // namespace
