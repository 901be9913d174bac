// The job buffers' sizes at the ends of their range, on every build and
// above all the 32-bit one, where a size worked out in size_t wraps: the
// host is asked for the true product of count, rows and element size or
// for nothing, and a size past what a handle holds is refused as out of
// memory, with the message and bit 0x100 added to the reply's flags.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/bevel_job.h"
#include "tests/host/host_command_fixture.h"

namespace {

constexpr char kOutOfMemory[] =
    "Not enough memory to create blur for Pixvale Layer Effect.";
constexpr uint32_t kStartingFlags = 0x00200201u;

// What the plug-in asked the host for; requests above a few bytes are
// refused, as a host with no memory to spare would.
std::vector<uint32_t> gRequested;
HostHandle (*gDevhostNewHandle)(uint32_t) = nullptr;

HostHandle RecordingNewHandle(uint32_t size) {
  gRequested.push_back(size);
  return size <= 64 ? gDevhostNewHandle(size) : nullptr;
}

struct SizeCase {
  const char* name;
  int32_t count;
  int32_t rows;
  int32_t elementSize;
  uint64_t bytes;  // the true product; refused when above 2^31 - 1
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class JobBufferLimits : public HostCommandTest,
                        public ::testing::WithParamInterface<SizeCase> {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
    ASSERT_EQ(Run(kCommandGlobalSetup), kHostOk);
    call_.globalState = reply_.globalState;
    gDevhostNewHandle = utilities_.newHandle;
    utilities_.newHandle = RecordingNewHandle;
    gRequested.clear();
  }
  void TearDown() override {
    utilities_.newHandle = gDevhostNewHandle;
    std::memset(&reply_, 0, sizeof(reply_));
    reply_.globalState = call_.globalState;
    EXPECT_EQ(Run(kCommandGlobalSetdown), kHostOk);
    HostCommandTest::TearDown();
  }
};

TEST_P(JobBufferLimits, AsksForTheTrueSizeOrRefuses) {
  const SizeCase& c = GetParam();
  PluginReplyRecord reply;
  std::memset(&reply, 0, sizeof(reply));
  reply.flags = kStartingFlags;
  HostHandle handle = reinterpret_cast<HostHandle>(&reply);  // overwritten
  void* memory = nullptr;
  const HostError error = AllocJobBuffer(&call_, &reply, c.count, c.rows,
                                         c.elementSize, &handle, &memory);
  if (c.bytes <= 64) {
    ASSERT_EQ(error, kHostOk);
    EXPECT_EQ(gRequested, std::vector<uint32_t>{uint32_t(c.bytes)});
    EXPECT_EQ(reply.flags, kStartingFlags);
    ASSERT_NE(handle, nullptr);
    utilities_.dispose(handle);
    return;
  }
  EXPECT_EQ(error, kHostOutOfMemory);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(reply.flags, kStartingFlags | kReplyShowMessage);
  EXPECT_STREQ(reply.message, kOutOfMemory);
  // Asked for nothing, or for the whole size: never for a wrapped one.
  for (const uint32_t asked : gRequested) {
    EXPECT_EQ(uint64_t{asked}, c.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, JobBufferLimits,
    ::testing::Values(
        SizeCase{"Small", 4, 3, 2, 24},
        // The maps of the largest output the host makes, 30000 x 30000.
        SizeCase{"LargestAlphaMap", 30001, 30001, 1, 900060001u},
        SizeCase{"LargestHeightMap", 30001, 30001, 2, 1800120002u},
        SizeCase{"LargestScratchRow", 2 * 30001, 1, 4, 240008u},
        // 65535 x 65535 elements: 2^32 - 2^17 + 1 bytes, and twice that,
        // which a 32-bit size_t would wrap to small numbers.
        SizeCase{"SixteenBitSides", 65535, 65535, 1, 4294836225u},
        SizeCase{"SixteenBitSidesWide", 65535, 65535, 2, 8589672450u},
        SizeCase{"WrapsToZeroIn32Bits", 65536, 65536, 1, uint64_t{1} << 32},
        // Just past the signed 32-bit range, and at it.
        SizeCase{"AtTheSignedLimit", 0x7FFFFFFF, 1, 1, 0x7FFFFFFFu},
        SizeCase{"PastTheSignedLimit", 0x40000000, 2, 1, 0x80000000u}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
