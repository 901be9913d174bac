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

// What global setup hands the string service: the table, its identifier,
// the effect's name and version 1. The call is passed on to devhost's
// service, which makes the object.
struct CreateCall {
  int calls = 0;
  const StringTable* table = nullptr;
  int32_t tableId = 0;
  std::string name;
  int32_t version = 0;
};
CreateCall gCreate;
CreateStringTableFn gHostCreate = nullptr;

HostError RecordingCreate(const StringTable* table, int32_t tableId,
                          const char* name, int32_t version, uint32_t* object) {
  ++gCreate.calls;
  gCreate.table = table;
  gCreate.tableId = tableId;
  gCreate.name = name != nullptr ? name : "";
  gCreate.version = version;
  return gHostCreate(table, tableId, name, version, object);
}

TEST_F(GlobalCommands, SetupHandsTheStringServiceTheWholeTable) {
  gCreate = CreateCall{};
  gHostCreate = call_.createStringTable;
  call_.createStringTable = RecordingCreate;
  ASSERT_EQ(Run(kCommandGlobalSetup), 0);
  call_.globalState = reply_.globalState;

  EXPECT_EQ(gCreate.calls, 1);
  EXPECT_EQ(gCreate.tableId, 4136);
  EXPECT_EQ(gCreate.name, "Pixvale Bevel And Emboss");
  EXPECT_EQ(gCreate.version, 1);
  ASSERT_NE(gCreate.table, nullptr);
  const char* const texts[] = {
      nullptr,  // the about text, checked below
      "Color",
      "Angle",
      "Depth",
      "Blur",
      "Direction",
      "Up|Down",
      "Style",
      "Emboss|Pillow Emboss",
      "Show Bevel:",
      "Highlight|Shadow",
      "Clipping:",
      "Clip to original alpha",
      "Not enough memory to create blur for Pixvale Layer Effect.",
  };
  for (int id = 1; id < 14; ++id) {
    ASSERT_NE(gCreate.table->text[id], nullptr) << id;
    EXPECT_STREQ(gCreate.table->text[id], texts[id]) << id;
  }
  EXPECT_EQ(gCreate.table->end, ~uintptr_t{0});

  // The about format: three paragraphs, each pair split by exactly two
  // carriage returns, the owner's line a single non-empty line between them.
  ASSERT_NE(gCreate.table->text[0], nullptr);
  const std::string about = gCreate.table->text[0];
  const std::string head = "Pixvale Bevel And Emboss, v%ld.%ld\r\r";
  const std::string tail =
      "\r\rRecreates Pixvale's Bevel And Emboss layer effect" +
      std::string(46, ' ');
  ASSERT_GT(about.size(), head.size() + tail.size());
  EXPECT_EQ(about.substr(0, head.size()), head);
  EXPECT_EQ(about.substr(about.size() - tail.size()), tail);
  const std::string owner =
      about.substr(head.size(), about.size() - head.size() - tail.size());
  EXPECT_FALSE(owner.empty());
  EXPECT_EQ(owner.find_first_of("\r\n%"), std::string::npos) << owner;

  ASSERT_EQ(Run(kCommandGlobalSetdown), 0);
}

// Setdown clears the stored object through the reply's handle, which the
// host may give apart from the call record's.
TEST_F(GlobalCommands, SetdownClearsTheObjectThroughTheReplyHandle) {
  ASSERT_EQ(Run(kCommandGlobalSetup), 0);
  call_.globalState = reply_.globalState;
  HostHandle replyHandle = utilities_.newHandle(sizeof(GlobalState));
  ASSERT_NE(replyHandle, nullptr);
  static_cast<GlobalState*>(*replyHandle)->stringTable = 0xC0FFEEu;
  reply_.globalState = replyHandle;

  ASSERT_EQ(Run(kCommandGlobalSetdown), 0);
  EXPECT_EQ(reply_.globalState, nullptr);
  EXPECT_EQ(static_cast<GlobalState*>(*replyHandle)->stringTable, 0u);
  EXPECT_EQ(devhost::AliveHandleCount(), 1);
  EXPECT_EQ(devhost::AliveStringTableCount(), 0);
  utilities_.dispose(replyHandle);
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
