// Cross-build agreement of the light constants. The shading depends on the
// C runtime's sin and cos, which may differ between runtimes in the last bit;
// a differing bit can move a truncated constant. Every build hashes the same
// sweep and must arrive at the one checksum below.
//
// The hash is 64-bit FNV-1a (offset basis 0xcbf29ce484222325, prime
// 0x100000001b3) over the constants as int32 values, each fed as its four
// bytes in little-endian order, in this sequence:
//   1. For every Fixed f from -360 x 65536 to 540 x 65536 inclusive, angle
//      f / 65536.0, elevation 30, depth 5: lightX, lightY.
//   2. For depth 0 to 20, then elevation 0, 30, 90, then every 1/16 degree
//      from -360 to 540 inclusive (angle n / 16.0): lightX, lightY,
//      normalZSquared, lightZTerm.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "shade/light_vector.h"

namespace {

// Produced by the native 64-bit build and reproduced by the 32-bit SSE2 one.
constexpr uint64_t kCommittedChecksum = 0x503b235569a772e8ull;

struct Fnv1a64 {
  uint64_t state = 0xcbf29ce484222325ull;
  void Add(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int32_t shift = 0; shift < 32; shift += 8) {
      state ^= (bits >> shift) & 0xFFu;
      state *= 0x100000001b3ull;
    }
  }
};

TEST(Fnv1a64Test, MatchesTheKnownDigestOfFourBytes) {
  // FNV-1a 64 of the bytes "abcd" is 0xfc179f83ee0724dd in every
  // implementation; 0x64636261 is those bytes, little-endian.
  Fnv1a64 hash;
  hash.Add(0x64636261);
  EXPECT_EQ(hash.state, 0xfc179f83ee0724ddull);
}

TEST(LightVectorCrossBuildAgreementTest, SweepHashesToTheCommittedChecksum) {
  Fnv1a64 hash;
  LightVector light{};
  light.elevation = 30.0;
  light.depth = 5;
  for (int64_t f = -360 * 65536; f <= 540 * 65536; ++f) {
    light.angle = static_cast<double>(f) / 65536.0;
    ComputeLightVector(&light);
    // At elevation 30 the horizontal length is 221.6...: a bound the whole
    // sweep must keep.
    if (std::abs(light.lightX) > 221 || std::abs(light.lightY) > 221) {
      FAIL() << "angle " << light.angle << ": " << light.lightX << ", "
             << light.lightY;
    }
    hash.Add(light.lightX);
    hash.Add(light.lightY);
  }
  for (int32_t depth = 0; depth <= 20; ++depth) {
    for (const double elevation : {0.0, 30.0, 90.0}) {
      for (int32_t n = -360 * 16; n <= 540 * 16; ++n) {
        light.angle = n / 16.0;
        light.elevation = elevation;
        light.depth = depth;
        ComputeLightVector(&light);
        hash.Add(light.lightX);
        hash.Add(light.lightY);
        hash.Add(light.normalZSquared);
        hash.Add(light.lightZTerm);
      }
    }
  }
  EXPECT_EQ(hash.state, kCommittedChecksum)
      << "sweep hash 0x" << std::hex << hash.state;
}

}  // namespace
