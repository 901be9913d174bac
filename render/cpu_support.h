// What the processor and the operating system let the kernels use, read
// from the processor itself: no imports, no state. A render asks once and
// keeps the answer in its own locals.
#pragma once

#include <cstdint>

// The feature words the AVX2 decision takes, as the processor reports them.
struct CpuFeatureWords {
  uint32_t maxLeaf;   // the highest standard cpuid leaf
  uint32_t leaf1Ecx;  // cpuid leaf 1, ECX: bit 27 OSXSAVE, bit 28 AVX
  uint32_t leaf7Ebx;  // cpuid leaf 7 subleaf 0, EBX: bit 5 AVX2 (0 when
                      // maxLeaf < 7)
  uint64_t xcr0;      // XCR0 through xgetbv: bit 1 SSE state, bit 2 AVX
                      // state (0 when OSXSAVE is clear: xgetbv would fault)
};

// Executes cpuid (and xgetbv where the operating system enables it). All
// zeros on a processor that is not x86.
CpuFeatureWords ReadCpuFeatureWords();

// Whether 256-bit AVX2 code may run: the processor has AVX and AVX2, and the
// operating system saves and restores the ymm registers (OSXSAVE set, XCR0
// with both the SSE and the AVX state).
bool Avx2UsableFrom(const CpuFeatureWords& words);

// Avx2UsableFrom(ReadCpuFeatureWords()): pure, cheap enough to call once per
// render.
bool CpuSupportsAvx2();
