#include "render/cpu_support.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

constexpr uint32_t kOsxsave = 1u << 27;  // leaf 1 ECX
constexpr uint32_t kAvx = 1u << 28;      // leaf 1 ECX
constexpr uint32_t kAvx2 = 1u << 5;      // leaf 7 EBX
constexpr uint64_t kSseAndAvxState = 0x6;

}  // namespace

CpuFeatureWords ReadCpuFeatureWords() {
  CpuFeatureWords words{};
#if defined(__i386__) || defined(__x86_64__)
  unsigned int a = 0;
  unsigned int b = 0;
  unsigned int c = 0;
  unsigned int d = 0;
  // __get_cpuid_max(0) is the highest standard leaf, 0 where cpuid itself
  // is missing (a 32-bit processor older than cpuid).
  words.maxLeaf = __get_cpuid_max(0, nullptr);
  if (words.maxLeaf >= 1) {
    __cpuid(1, a, b, c, d);
    words.leaf1Ecx = c;
  }
  if (words.maxLeaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    words.leaf7Ebx = b;
  }
  if ((words.leaf1Ecx & kOsxsave) != 0) {
    // xgetbv with ECX = 0 reads XCR0; spelled as bytes so that no compiler
    // flag is needed for it.
    uint32_t low = 0;
    uint32_t high = 0;
    __asm__ __volatile__(".byte 0x0f, 0x01, 0xd0"
                         : "=a"(low), "=d"(high)
                         : "c"(0));
    words.xcr0 = (static_cast<uint64_t>(high) << 32) | low;
  }
#endif
  return words;
}

bool Avx2UsableFrom(const CpuFeatureWords& words) {
  return words.maxLeaf >= 7 && (words.leaf1Ecx & kOsxsave) != 0 &&
         (words.leaf1Ecx & kAvx) != 0 &&
         (words.xcr0 & kSseAndAvxState) == kSseAndAvxState &&
         (words.leaf7Ebx & kAvx2) != 0;
}

bool CpuSupportsAvx2() { return Avx2UsableFrom(ReadCpuFeatureWords()); }
