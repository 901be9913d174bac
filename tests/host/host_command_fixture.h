// A call record wired to devhost's services, a fresh effect and a zeroed
// reply for each test; afterwards nothing may be alive and devhost must have
// caught no misuse.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "devhost/core/dev_host.h"
#include "host/plugin_main.h"

class HostCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devhost::ResetFaults();
    devhost::TakeMisuseReports();
    utilities_ = devhost::MakeUtilityServices();
    effect_ = devhost::NewEffect();
    devhost::InitCallRecord(&call_, &utilities_, effect_);
    std::memset(&reply_, 0, sizeof(reply_));
  }
  void TearDown() override {
    devhost::ResetFaults();
    devhost::ReleaseEffect(effect_);
    EXPECT_EQ(devhost::AliveHandleCount(), 0);
    EXPECT_EQ(devhost::AliveStringTableCount(), 0);
    EXPECT_TRUE(devhost::TakeMisuseReports().empty());
  }
  HostError Run(int32_t command) {
    return PluginMain(command, &call_, &reply_, nullptr, nullptr);
  }

  UtilityServices utilities_{};
  uint32_t effect_ = 0;
  HostCallRecord call_{};
  PluginReplyRecord reply_{};
};
