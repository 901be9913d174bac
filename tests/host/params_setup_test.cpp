// The seven parameters as the host receives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/host/host_command_fixture.h"

namespace {

// Parameter setup runs between global setup and setdown.
class ParamsSetup : public HostCommandTest {
 protected:
  // Parameter setup needs a live global state, so this runs global setup first and carries the
  // state from its reply into the call record.
  void SetUp() override {
    HostCommandTest::SetUp();
    ASSERT_EQ(Run(kCommandGlobalSetup), 0);
    call_.globalState = reply_.globalState;
  }
  void TearDown() override {
    // Faults are cleared before global setdown, so a failure planted by a test cannot hit the
    // cleanup.
    devhost::ResetFaults();
    EXPECT_EQ(Run(kCommandGlobalSetdown), 0);
    HostCommandTest::TearDown();
  }
  // This overload hides the base's one-argument Run; the using declaration below brings it back
  // for the setup and setdown calls.
  HostError Run() { return HostCommandTest::Run(kCommandParamsSetup); }
  using HostCommandTest::Run;
};

// The records the host should receive, built field by field from the
// parameter table as published; every other byte is 0.
ParamRecord Blank(int32_t kind, const char* name) {
  ParamRecord r;
  // Zeroes padding and unset fields too, because the test compares whole records with memcmp.
  std::memset(&r, 0, sizeof(r));
  r.kind = kind;
  std::strcpy(r.name, name);
  return r;
}

// Accepted range and slider range are the same. Values are 16.16 fixed point: Depth's 0x50000,
// 0x10000 and 0x140000 are 5, 1 and 20.
ParamRecord Slider(const char* name, Fixed value, Fixed lo, Fixed hi) {
  ParamRecord r = Blank(2, name);
  r.value.slider.value = value;
  r.value.slider.defaultValue = value;
  r.value.slider.acceptedMin = lo;
  r.value.slider.sliderMin = lo;
  r.value.slider.acceptedMax = hi;
  r.value.slider.sliderMax = hi;
  r.value.slider.precision = 1;
  return r;
}

// Leaves choiceNames null; the text is checked apart from the record. The value counts from 1, so
// 2 in "Up|Down" is Down.
ParamRecord Popup(const char* name, int32_t value) {
  ParamRecord r = Blank(7, name);
  r.value.popup.value = value;
  r.value.popup.choiceCount = 2;
  r.value.popup.defaultChoice = static_cast<int16_t>(value);
  return r;
}

struct Expected {
  ParamRecord record;
  const char* choices;  // popups only
};

// The order matters: records are compared by index. The angle 0x780000 is 120 * 65536, or 120
// degrees.
std::vector<Expected> ExpectedParams() {
  ParamRecord color = Blank(5, "Color");
  color.value.color.value = Pixel8{255, 255, 255, 255};
  color.value.color.defaultValue = Pixel8{255, 255, 255, 255};
  ParamRecord angle = Blank(3, "Angle");
  angle.value.angle.value = 0x780000;
  angle.value.angle.defaultValue = 0x780000;
  return {
      {color, nullptr},
      {angle, nullptr},
      {Slider("Depth", 0x50000, 0x10000, 0x140000), nullptr},
      {Slider("Blur", 0x50000, 0, 0x320000), nullptr},
      {Popup("Direction", 2), "Up|Down"},
      {Popup("Style", 1), "Emboss|Pillow Emboss"},
      {Popup("Show Bevel:", 2), "Highlight|Shadow"},
  };
}

TEST_F(ParamsSetup, DeclaresSevenRecordsExactlyAndCountsEight) {
  ASSERT_EQ(Run(), 0);
  // One more than the records added, since the layer itself takes index 0 in the list a render
  // receives.
  EXPECT_EQ(reply_.paramCount, 8);
  const std::vector<ParamRecord> added = devhost::AddedParams(effect_);
  const std::vector<Expected> expected = ExpectedParams();
  // Must stop the test on a mismatch, as the loop indexes both vectors by one size.
  ASSERT_EQ(added.size(), expected.size());
  for (size_t i = 0; i < added.size(); ++i) {
    SCOPED_TRACE(expected[i].record.name);
    ParamRecord got = added[i];
    if (expected[i].choices != nullptr) {
      ASSERT_NE(got.value.popup.choiceNames, nullptr);
      EXPECT_STREQ(got.value.popup.choiceNames, expected[i].choices);
      // An address cannot be predicted, so once the text has matched, the copy's pointer is nulled
      // to equal the expected record.
      got.value.popup.choiceNames = nullptr;
    }
    // Byte for byte: no field is left over from an earlier parameter.
    EXPECT_EQ(std::memcmp(&got, &expected[i].record, sizeof(ParamRecord)), 0);
  }
  for (const ParamRecord& r : added) {
    EXPECT_STRNE(r.name, "Clipping:");
    EXPECT_STRNE(r.name, "Clip to original alpha");
  }
}

TEST_F(ParamsSetup, RefusedParameterEndsTheCommand) {
  // 77 is a marker: finding it afterwards shows that the failed command did not write the count.
  reply_.paramCount = 77;
  // The fourth request is Blur, so the three before it stay added and the host's -30 comes back
  // unchanged.
  devhost::FailNthAddParameter(4, -30);
  EXPECT_EQ(Run(), -30);
  EXPECT_EQ(reply_.paramCount, 77);
  const std::vector<ParamRecord> added = devhost::AddedParams(effect_);
  ASSERT_EQ(added.size(), 3u);
  EXPECT_STREQ(added[0].name, "Color");
  EXPECT_STREQ(added[1].name, "Angle");
  EXPECT_STREQ(added[2].name, "Depth");
}

}  // namespace
