// The AVX2 decision from the processor's feature words, and the words this
// machine reports against the compiler's own reading of them.
#include "render/cpu_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t kOsxsave = 1u << 27;
constexpr uint32_t kAvx = 1u << 28;
constexpr uint32_t kAvx2 = 1u << 5;

// A processor and system with everything AVX2 needs, and other bits set
// around each one.
constexpr CpuFeatureWords kUsable = {0x0D, kOsxsave | kAvx | 0x00F8'3203,
                                     kAvx2 | 0x0000'0109, 0x7};

TEST(CpuSupport, Avx2NeedsEveryBitOfTheProcessorAndTheSystem) {
  EXPECT_TRUE(Avx2UsableFrom(kUsable));
  const struct {
    const char* what;
    CpuFeatureWords words;
  } lacking[] = {
      {"no leaf 7", {6, kUsable.leaf1Ecx, kUsable.leaf7Ebx, kUsable.xcr0}},
      {"no AVX2", {0x0D, kUsable.leaf1Ecx, kUsable.leaf7Ebx & ~kAvx2, 0x7}},
      {"no AVX", {0x0D, kUsable.leaf1Ecx & ~kAvx, kUsable.leaf7Ebx, 0x7}},
      {"no OSXSAVE",
       {0x0D, kUsable.leaf1Ecx & ~kOsxsave, kUsable.leaf7Ebx, 0x7}},
      {"ymm state not saved", {0x0D, kUsable.leaf1Ecx, kUsable.leaf7Ebx, 0x3}},
      {"xmm state not saved", {0x0D, kUsable.leaf1Ecx, kUsable.leaf7Ebx, 0x5}},
      {"nothing saved", {0x0D, kUsable.leaf1Ecx, kUsable.leaf7Ebx, 0}},
      {"all zero", {0, 0, 0, 0}},
  };
  for (const auto& l : lacking) {
    EXPECT_FALSE(Avx2UsableFrom(l.words)) << l.what;
  }
  // XCR0 bits beyond the two (AVX-512 state, say) change nothing.
  CpuFeatureWords more = kUsable;
  more.xcr0 = 0xE7;
  EXPECT_TRUE(Avx2UsableFrom(more));
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// The compiler's run-time library reads cpuid and XCR0 itself; both
// readings must agree on this machine.
TEST(CpuSupport, AgreesWithTheCompilersReadingOnThisMachine) {
  __builtin_cpu_init();
  const bool compilers = __builtin_cpu_supports("avx2") != 0;
  EXPECT_EQ(CpuSupportsAvx2(), compilers);
  const CpuFeatureWords words = ReadCpuFeatureWords();
  EXPECT_GE(words.maxLeaf, 1u);
  EXPECT_EQ((words.leaf1Ecx & kAvx) != 0, __builtin_cpu_supports("avx") != 0);
  std::printf("AVX2 %s here (leaf 1 ECX %08x, leaf 7 EBX %08x, XCR0 %llx)\n",
              CpuSupportsAvx2() ? "usable" : "not usable",
              static_cast<unsigned>(words.leaf1Ecx),
              static_cast<unsigned>(words.leaf7Ebx),
              static_cast<unsigned long long>(words.xcr0));
}
#endif

// Run on an emulated processor, the answer the model must give: the
// emulated runs set BEVEL_EXPECT_AVX2 to 1 or 0 (tests/render/CMakeLists.txt),
// so that a wrong cpuid or xgetbv bit fails in either direction.
TEST(CpuSupport, GivesTheAnswerExpectedOfThisProcessor) {
  const char* expected = std::getenv("BEVEL_EXPECT_AVX2");
  if (expected == nullptr) {
    GTEST_SKIP() << "BEVEL_EXPECT_AVX2 is not set: no emulated processor";
  }
  ASSERT_TRUE(std::string(expected) == "0" || std::string(expected) == "1")
      << "BEVEL_EXPECT_AVX2 is " << expected;
  EXPECT_EQ(CpuSupportsAvx2(), std::string(expected) == "1");
}

}  // namespace
