// The dispatch and the commands that manage the effect's global state.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "tests/host/host_command_fixture.h"

namespace {

constexpr char kInitFailed[] =
    "Pixvale Bevel And Emboss could not be initialized.";

using GlobalCommands = HostCommandTest;

TEST(Dispatch, UnknownCodesReturnZeroAndTouchNothing) {
  // A call record without services: any use of one would crash.
  HostCallRecord call;
  std::memset(&call, 0, sizeof(call));
  for (int32_t code : {2, 5, 6, 7, 8, 9, 12, 100, -1, INT_MIN, INT_MAX}) {
    PluginReplyRecord reply;
    std::memset(&reply, 0xA5, sizeof(reply));
    PluginReplyRecord before = reply;
    EXPECT_EQ(PluginMain(code, &call, &reply, nullptr, nullptr), 0) << code;
    EXPECT_EQ(std::memcmp(&reply, &before, sizeof(reply)), 0) << code;
  }
}

TEST_F(GlobalCommands, SetupThenSetdownReleasesEverythingOnce) {
  reply_.flags = 0x80000001u;
  ASSERT_EQ(Run(kCommandGlobalSetup), 0);
  EXPECT_EQ(reply_.pluginVersion, 591361u);
  // The global bits are added; no bit is cleared.
  EXPECT_EQ(reply_.flags, 0x80000001u | 0x00200200u);
  ASSERT_NE(reply_.globalState, nullptr);
  EXPECT_EQ(devhost::AliveHandleCount(), 1);
  EXPECT_EQ(devhost::AliveStringTableCount(), 1);

  call_.globalState = reply_.globalState;
  ASSERT_EQ(Run(kCommandGlobalSetdown), 0);
  EXPECT_EQ(reply_.globalState, nullptr);
  EXPECT_EQ(devhost::AliveHandleCount(), 0);
  EXPECT_EQ(devhost::AliveStringTableCount(), 0);
}

TEST_F(GlobalCommands, AboutShowsVersionOneTwoAndTheTrailingBlanks) {
  ASSERT_EQ(Run(kCommandGlobalSetup), 0);
  call_.globalState = reply_.globalState;
  ASSERT_EQ(Run(kCommandAbout), 0);
  const std::string about = reply_.message;
  EXPECT_EQ(about.rfind("Pixvale Bevel And Emboss, v1.2\r\r", 0), 0u) << about;
  const std::string tail =
      "\r\rRecreates Pixvale's Bevel And Emboss layer effect" +
      std::string(46, ' ');
  ASSERT_GE(about.size(), tail.size());
  EXPECT_EQ(about.substr(about.size() - tail.size()), tail);
  // Three paragraphs: two double carriage returns, no others.
  size_t breaks = 0;
  for (size_t at = about.find("\r\r"); at != std::string::npos;
       at = about.find("\r\r", at + 2)) {
    ++breaks;
  }
  EXPECT_EQ(breaks, 2u);
  ASSERT_EQ(Run(kCommandGlobalSetdown), 0);
}

struct SetupFailure {
  const char* name;
  HostError createCode;    // 0: create succeeds
  uint32_t objectWritten;  // what a failing create leaves in the place
  bool refuseHandle;
  HostError expected;
};

class GlobalSetupFailure : public GlobalCommands,
                           public ::testing::WithParamInterface<SetupFailure> {
};

TEST_P(GlobalSetupFailure, LeavesNothingBehindAndShowsTheMessage) {
  const SetupFailure& c = GetParam();
  if (c.createCode != 0) {
    devhost::FailCreateStringTable(c.createCode, c.objectWritten);
  }
  if (c.refuseHandle) {
    devhost::RefuseNthHandleRequest(1);
  }
  HostHandle sentinel = reinterpret_cast<HostHandle>(uintptr_t{0x1234});
  reply_.globalState = sentinel;
  reply_.flags = 0x4u;

  EXPECT_EQ(Run(kCommandGlobalSetup), c.expected);
  EXPECT_EQ(reply_.globalState, sentinel);
  EXPECT_EQ(reply_.flags, 0x4u | 0x100u);
  EXPECT_STREQ(reply_.message, kInitFailed);
  EXPECT_EQ(reply_.pluginVersion, 0u);
  // TearDown checks that no handle and no string table is left and that
  // nothing was released twice or unknown.
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalSetupFailure,
    ::testing::Values(
        SetupFailure{"CreateFailsWithoutObject", -108, 0, false, -108},
        SetupFailure{"CreateFailsLeavingObject", -50, 77, false, -50},
        SetupFailure{"HandleRefused", 0, 0, true, kHostOutOfMemory}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
