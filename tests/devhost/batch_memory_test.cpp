// The batch's memory: the estimate from a header against measured peaks,
// the gate that holds workers back while their files would not fit, and
// the tries with fewer files at once.
#include "devhost/tool/commands/batch_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devhost/tool/platform/memory.h"

namespace {

using devhost::MemoryGate;

TEST(BatchMemory, EstimateCoversTheMeasuredPeaks) {
  // devhost render and composite of a 4000 x 4000 layer (output 4012 x
  // 4012) peaked at 211 MB and 462 MB; the estimate is at least that and
  // not far above.
  const uint64_t layer = 4000ull * 4000;
  const uint64_t output = 4012ull * 4012;
  const uint64_t render = devhost::FileMemoryEstimate(0, layer, output, false);
  const uint64_t composite =
      devhost::FileMemoryEstimate(0, layer, output, true);
  EXPECT_GE(render, 211ull << 20);
  EXPECT_LE(render, 260ull << 20);
  EXPECT_GE(composite, 462ull << 20);
  EXPECT_LE(composite, 560ull << 20);
  // The file's own bytes are held while it is decoded.
  EXPECT_EQ(devhost::FileMemoryEstimate(1000, layer, output, false),
            render + 1000);
}

// What sends a file to the next try: memory that ran out in devhost or in
// the plug-in, whatever its case; no other failure.
TEST(BatchMemory, OutOfMemoryIsToldFromAnyReport) {
  struct Case {
    std::vector<std::string> reports;
    bool outOfMemory;
  };
  const Case cases[] = {
      {{"devhost: in/a.png: render failed with code 4: Not enough memory to "
        "create blur for Pixvale Layer Effect."},
       true},
      {{"devhost: in/a.png: not enough memory for this file"}, true},
      {{"devhost: in/a.png: missing frame 3",
        "devhost: in/a.png: cannot be decoded: NOT ENOUGH MEMORY"},
       true},
      {{"devhost: in/a.png: render failed with code 13: the fake refuses"},
       false},
      {{"devhost: in/a.png: not a PNG file"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devhost::SaysOutOfMemory(c.reports), c.outOfMemory)
        << (c.reports.empty() ? "no report" : c.reports.back());
  }
}

TEST(BatchMemory, FewerJobsHalvesDownToOne) {
  EXPECT_EQ(devhost::FewerJobs(16), 8u);
  EXPECT_EQ(devhost::FewerJobs(15), 7u);
  EXPECT_EQ(devhost::FewerJobs(2), 1u);
  EXPECT_EQ(devhost::FewerJobs(1), 1u);
  EXPECT_EQ(devhost::FewerJobs(0), 1u);
}

TEST(BatchMemory, ThisProcessHasMemoryToWorkWith) {
  const std::optional<uint64_t> available = devhost::MemoryForWork();
  ASSERT_TRUE(available.has_value());
  EXPECT_GT(*available, uint64_t(1) << 20);
}

// Workers that each take `bytes` for a while; the most in use at once.
uint64_t PeakInUse(MemoryGate* gate, const std::vector<uint64_t>& files) {
  std::atomic<uint64_t> inUse{0};
  std::atomic<uint64_t> peak{0};
  std::vector<std::thread> workers;
  for (const uint64_t bytes : files) {
    workers.emplace_back([&, bytes] {
      gate->Take(bytes);
      const uint64_t now = inUse += bytes;
      uint64_t seen = peak;
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      inUse -= bytes;
      gate->Give(bytes);
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  return peak;
}

TEST(BatchMemory, GateKeepsTheFilesInFlightWithinTheBudget) {
  MemoryGate gate(100);
  const std::vector<uint64_t> files(12, 30);
  const uint64_t peak = PeakInUse(&gate, files);
  EXPECT_LE(peak, 90u);  // three of 30 at once at most
  EXPECT_GE(peak, 30u);
  EXPECT_EQ(gate.InUse(), 0u);
}

TEST(BatchMemory, GateLetsAFileLargerThanTheBudgetRunAlone) {
  MemoryGate gate(100);
  const uint64_t peak = PeakInUse(&gate, {40, 250, 40, 250, 40});
  EXPECT_EQ(peak, 250u);  // each 250 with nothing beside it
  EXPECT_EQ(gate.InUse(), 0u);
}

TEST(BatchMemory, GateWithoutABudgetHoldsNoOneBack) {
  MemoryGate gate(std::nullopt);
  gate.Take(uint64_t(1) << 62);
  gate.Take(uint64_t(1) << 62);  // returns at once
  EXPECT_EQ(gate.InUse(), uint64_t(1) << 63);
  gate.Give(uint64_t(1) << 63);
  EXPECT_EQ(gate.InUse(), 0u);
}

}  // namespace
