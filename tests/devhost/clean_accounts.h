// A test fixture for devhost's process-wide books: faults cleared before and
// after each test, and at its end nothing it made left alive and no misuse
// report left untaken (a test that provokes misuse takes its reports).
#pragma once

#include <gtest/gtest.h>

#include "devhost/core/dev_host.h"

class CleanAccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devhost::ResetFaults();
    devhost::TakeMisuseReports();
    handlesBefore_ = devhost::AliveHandleCount();
    tablesBefore_ = devhost::AliveStringTableCount();
  }

  void TearDown() override {
    devhost::ResetFaults();
    EXPECT_EQ(devhost::AliveHandleCount(), handlesBefore_);
    EXPECT_EQ(devhost::AliveStringTableCount(), tablesBefore_);
    EXPECT_EQ(devhost::TakeMisuseReports(), std::vector<std::string>{});
  }

 private:
  int64_t handlesBefore_ = 0;
  int64_t tablesBefore_ = 0;
};
