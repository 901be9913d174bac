// Every service call of a render's command sequence refused in turn: the
// calls are counted on a clean run, then each one is failed on its own in a
// fresh session (global setup, parameter setup, frame setup and render,
// global setdown). Each time the command that made the call returns the
// service's code, or 4 for a refused handle; a failed global setup or
// render shows its message with bit 0x100 added to the flags the reply
// came with, other commands show nothing; and once the session is over no
// handle or string table is alive and devhost caught no misuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "host/plugin_main.h"

namespace {

constexpr char kInitFailed[] =
    "Pixvale Bevel And Emboss could not be initialized.";
constexpr char kOutOfMemory[] =
    "Not enough memory to create blur for Pixvale Layer Effect.";

// Bits a host may have set before the call; none of them may be cleared.
constexpr uint32_t kStartingFlags = 0x80000041u;

// A service failed at one of its calls.
enum class Service {
  kNewHandle,
  kCreateStringTable,
  kAddParameter,
  kFill,
  kCopy
};

struct Fault {
  Service service;
  int nth;  // counted from 1 over the whole sequence
  HostError code;
  uint32_t object;  // create string table: what it leaves in the place
};

std::string Describe(const Fault& fault) {
  const char* names[] = {"new handle", "create string table", "add parameter",
                         "fill", "copy"};
  return std::string(names[static_cast<int>(fault.service)]) + " #" +
         std::to_string(fault.nth) + " fails with " +
         std::to_string(fault.code) +
         (fault.object != 0 ? " leaving an object" : "");
}

void Inject(const Fault& fault) {
  switch (fault.service) {
    case Service::kNewHandle:
      devhost::RefuseNthHandleRequest(fault.nth);
      break;
    case Service::kCreateStringTable:
      devhost::FailCreateStringTable(fault.code, fault.object);
      break;
    case Service::kAddParameter:
      devhost::FailNthAddParameter(fault.nth, fault.code);
      break;
    case Service::kFill:
      devhost::FailFillImage(fault.code);
      break;
    case Service::kCopy:
      devhost::FailCopyImage(fault.code);
      break;
  }
}

// A disc of alpha on a 12 x 9 layer.
devhost::RenderRequest SmallRender() {
  devhost::RenderRequest request;
  request.input = devhost::Image::Blank(12, 9);
  for (int32_t y = 0; y < 9; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      const int32_t dx = x - 6;
      const int32_t dy = y - 4;
      request.input.at(x, y) = {
          static_cast<uint8_t>(dx * dx + dy * dy < 12 ? 255 : 0), 9, 8, 7};
    }
  }
  return request;
}

// What each command of one sequence returned, and its reply's flags and
// message; a command not run is left at -1.
struct Outcome {
  HostError setup = -1;
  HostError params = -1;
  HostError render = -1;
  HostError setdown = -1;
  uint32_t failedFlags = 0;   // the reply of the failing command
  std::string failedMessage;  // its message
};

Outcome RunSequence() {
  Outcome outcome;
  devhost::Session session(PluginMain);
  session.SetStartingReplyFlags(kStartingFlags);
  outcome.setup = session.GlobalSetup();
  if (outcome.setup != kHostOk) {
    outcome.failedFlags = session.Reply().flags;
    outcome.failedMessage = session.Message();
    return outcome;
  }
  outcome.params = session.ParamsSetup();
  if (outcome.params == kHostOk) {
    const devhost::RenderResult result = session.Render(SmallRender());
    outcome.render = result.error;
    if (result.error != kHostOk) {
      outcome.failedFlags = result.reply.flags;
      outcome.failedMessage = result.message;
    }
  } else {
    outcome.failedFlags = session.Reply().flags;
    outcome.failedMessage = session.Message();
  }
  outcome.setdown = session.GlobalSetdown();
  return outcome;
}

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    devhost::ResetFaults();
    devhost::TakeMisuseReports();
  }
  void TearDown() override { devhost::ResetFaults(); }
};

TEST_F(FaultSweep, EveryServiceCallRefusedInTurn) {
  // The clean run: every command succeeds, and its calls are counted.
  devhost::ResetServiceCalls();
  const Outcome clean = RunSequence();
  ASSERT_EQ(clean.setup, kHostOk);
  ASSERT_EQ(clean.params, kHostOk);
  ASSERT_EQ(clean.render, kHostOk);
  ASSERT_EQ(clean.setdown, kHostOk);
  const devhost::ServiceCalls calls = devhost::CountedServiceCalls();
  ASSERT_TRUE(devhost::TakeMisuseReports().empty());
  // The global state and the four job buffers; the seven parameters.
  ASSERT_EQ(calls.newHandle, 5);
  ASSERT_EQ(calls.createStringTable, 1);
  ASSERT_EQ(calls.addParameter, 7);
  ASSERT_EQ(calls.fillImage, 1);
  ASSERT_EQ(calls.copyImage, 1);

  std::vector<Fault> faults;
  for (int n = 1; n <= calls.newHandle; ++n) {
    faults.push_back({Service::kNewHandle, n, kHostOutOfMemory, 0});
  }
  for (const uint32_t object : {0u, 77u}) {
    faults.push_back({Service::kCreateStringTable, 1, -108, object});
  }
  for (int n = 1; n <= calls.addParameter; ++n) {
    faults.push_back({Service::kAddParameter, n, -30, 0});
  }
  faults.push_back({Service::kFill, 1, -25, 0});
  faults.push_back({Service::kCopy, 1, -26, 0});

  int swept = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(Describe(fault));
    Inject(fault);
    const Outcome got = RunSequence();
    devhost::ResetFaults();
    ++swept;

    // Which command makes the call: global setup makes the string table
    // and the first handle, parameter setup adds the parameters, the
    // render takes the other handles and fills and copies.
    const bool inSetup =
        fault.service == Service::kCreateStringTable ||
        (fault.service == Service::kNewHandle && fault.nth == 1);
    const bool inParams = fault.service == Service::kAddParameter;
    if (inSetup) {
      EXPECT_EQ(got.setup, fault.code);
      EXPECT_EQ(got.failedFlags, kStartingFlags | kReplyShowMessage);
      EXPECT_EQ(got.failedMessage, kInitFailed);
      EXPECT_EQ(got.params, -1);
    } else if (inParams) {
      EXPECT_EQ(got.setup, kHostOk);
      EXPECT_EQ(got.params, fault.code);
      EXPECT_EQ(got.failedFlags, kStartingFlags);
      EXPECT_EQ(got.render, -1);
      EXPECT_EQ(got.setdown, kHostOk);
    } else {
      EXPECT_EQ(got.setup, kHostOk);
      EXPECT_EQ(got.params, kHostOk);
      EXPECT_EQ(got.render, fault.code);
      const bool shown = fault.service == Service::kNewHandle;
      EXPECT_EQ(got.failedFlags,
                kStartingFlags | (shown ? kReplyShowMessage : 0u));
      if (shown) {
        EXPECT_EQ(got.failedMessage, kOutOfMemory);
      }
      EXPECT_EQ(got.setdown, kHostOk);
    }
    EXPECT_EQ(devhost::AliveHandleCount(), 0);
    EXPECT_EQ(devhost::AliveStringTableCount(), 0);
    for (const std::string& line : devhost::TakeMisuseReports()) {
      ADD_FAILURE() << "devhost: " << line;
    }
  }
  RecordProperty("swept", swept);
  std::printf("fault sweep: %d service calls refused in turn\n", swept);
}

}  // namespace
