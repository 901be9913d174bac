// The job's vectorised alpha extraction and layer write against the plain
// loops, byte for byte: every width up to past three vectors, rows in either
// direction with slack between them, random pixels, guard bytes around the
// image and the maps, the layer written with ordinary and with streaming
// stores. The streamed zeroing of the job's buffers: every byte of the
// buffer and none beside it, at every start and length around its steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/bevel_job.h"

namespace {

constexpr int32_t kGuard = 64;  // guard bytes before and after each buffer
constexpr int32_t kRowSlack = 12;
constexpr uint8_t kMark = 0xA5;

// An image of random pixels inside guards; rows go down memory or up it,
// and start `shift` bytes past a 4-byte boundary.
struct TestImage {
  std::vector<uint8_t> memory;
  LayerImage view{};

  TestImage(int32_t w, int32_t h, bool upward, std::mt19937* random,
            int32_t shift = 0) {
    const int32_t rowBytes = 4 * w + kRowSlack;
    memory.assign(static_cast<size_t>(rowBytes) * h + 2 * kGuard + shift,
                  kMark);
    std::uniform_int_distribution<int32_t> byte(0, 255);
    for (size_t k = kGuard; k + kGuard < memory.size(); ++k) {
      memory[k] = static_cast<uint8_t>(byte(*random));
    }
    uint8_t* first = memory.data() + kGuard + shift;
    if (upward) {
      first += static_cast<size_t>(rowBytes) * (h - 1);
    }
    view.pixels = reinterpret_cast<Pixel8*>(first);
    view.rowBytes = upward ? -rowBytes : rowBytes;
    view.width = w;
    view.height = h;
  }
};

TEST(LayerKernelsCheck, AlphaExtractionMatchesThePlainLoop) {
  std::mt19937 random(7401);
  for (const bool upward : {false, true}) {
    for (int32_t w = 1; w <= 53; ++w) {
      for (int32_t h = 1; h <= 3; ++h) {
        const TestImage image(w, h, upward, &random);
        const size_t size = static_cast<size_t>(w) * h + 2 * kGuard;
        std::vector<uint8_t> plain(size, kMark);
        std::vector<uint8_t> fast(size, kMark);
        EXPECT_EQ(ExtractAlphaMapPlain(&image.view, plain.data() + kGuard), 0);
        EXPECT_EQ(ExtractAlphaMap(&image.view, fast.data() + kGuard), 0);
        EXPECT_EQ(plain, fast)
            << "w " << w << ", h " << h << ", upward " << upward;
      }
    }
  }
}

// The layer written by `write` and by the plain loop into copies of one
// random image, from one random plane (with random values in its slack
// column) and colour: whether every byte of the two, guards included, is
// the same.
using LayerWrite = HostError (*)(const uint8_t*, const Pixel8*, LayerImage*);

bool WritesAsThePlainLoop(LayerWrite write, int32_t w, int32_t h, bool upward,
                          int32_t shift, std::mt19937* random) {
  std::uniform_int_distribution<int32_t> byte(0, 255);
  std::vector<uint8_t> plane(static_cast<size_t>(w) * h + 2 * kGuard, kMark);
  for (size_t k = kGuard; k + kGuard < plane.size(); ++k) {
    plane[k] = static_cast<uint8_t>(byte(*random));
  }
  const Pixel8 color = {
      static_cast<uint8_t>(byte(*random)), static_cast<uint8_t>(byte(*random)),
      static_cast<uint8_t>(byte(*random)), static_cast<uint8_t>(byte(*random))};
  TestImage plain(w, h, upward, random, shift);
  TestImage fast = plain;
  fast.view.pixels = reinterpret_cast<Pixel8*>(
      fast.memory.data() +
      (reinterpret_cast<uint8_t*>(plain.view.pixels) - plain.memory.data()));
  EXPECT_EQ(WriteBevelLayerPlain(plane.data() + kGuard, &color, &plain.view),
            0);
  EXPECT_EQ(write(plane.data() + kGuard, &color, &fast.view), 0);
  return plain.memory == fast.memory;
}

// Both forms: the ordinary stores, and the streaming ones on rows that start
// at each of the four 4-byte offsets from a 16-byte boundary (kRowSlack moves
// each row by 12 more) and on rows off the pixels' 4-byte boundary, which
// they leave to the ordinary stores.
TEST(LayerKernelsCheck, LayerWriteMatchesThePlainLoop) {
  std::mt19937 random(7402);
  for (const LayerWrite write : {&WriteBevelLayer, &WriteBevelLayerStreaming}) {
    for (const int32_t shift : {0, 1, 2, 3}) {
      for (const bool upward : {false, true}) {
        for (int32_t w = 1; w <= 53; ++w) {
          for (int32_t h = 1; h <= 4; ++h) {
            EXPECT_TRUE(
                WritesAsThePlainLoop(write, w, h, upward, shift, &random))
                << "streamed " << (write == &WriteBevelLayerStreaming) << ", w "
                << w << ", h " << h << ", upward " << upward << ", shift "
                << shift;
          }
        }
      }
    }
  }
}

// Two rows on each side of the size from which the layer is streamed.
TEST(LayerKernelsCheck, LayerWriteMatchesOnBothSidesOfStreaming) {
  std::mt19937 random(7403);
  const int32_t w = static_cast<int32_t>(kStreamedLayerBytes / 8);
  for (const int32_t width : {w - 1, w, w + 5}) {
    EXPECT_TRUE(
        WritesAsThePlainLoop(&WriteBevelLayer, width, 2, false, 0, &random))
        << "w " << width;
  }
}

// An empty image is neither read nor written.
TEST(LayerKernelsCheck, EmptyImagesAreLeftAlone) {
  std::vector<uint8_t> map(16, kMark);
  const Pixel8 color = {1, 2, 3, 4};
  for (const auto& [w, h] :
       {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}, std::pair{3, -2}}) {
    LayerImage image{};
    image.width = w;
    image.height = h;
    EXPECT_EQ(ExtractAlphaMap(&image, map.data()), 0);
    EXPECT_EQ(WriteBevelLayer(map.data(), &color, &image), 0);
  }
  EXPECT_EQ(map, std::vector<uint8_t>(16, kMark));
}

// Zeroes [start, start + size) of a marked buffer; returns the bytes that
// are wrong: inside not 0, or outside (the guards) not the mark.
size_t WrongBytes(size_t start, size_t size, bool streamed) {
  std::vector<uint8_t> memory(start + size + kGuard, kMark);
  if (streamed) {
    EXPECT_EQ(ZeroBytesStreaming(memory.data() + start, size), 0);
  } else {
    EXPECT_EQ(ZeroJobBuffer(memory.data() + start, size), 0);
  }
  size_t wrong = 0;
  for (size_t k = 0; k < memory.size(); ++k) {
    const bool inside = k >= start && k < start + size;
    wrong += memory[k] != (inside ? 0 : kMark);
  }
  return wrong;
}

// Starts at every offset of a 16-byte boundary (the vector store's
// alignment) and lengths below, at and across one and several 64-byte steps.
TEST(LayerKernelsCheck, StreamedZeroingClearsTheBufferAndNothingElse) {
  for (size_t start = kGuard; start < kGuard + 16; ++start) {
    for (size_t size = 0; size <= 300; ++size) {
      ASSERT_EQ(WrongBytes(start, size, true), 0u)
          << "start " << start << ", size " << size;
    }
  }
}

// On each side of the size from which the job's buffers are streamed.
TEST(LayerKernelsCheck, JobBufferZeroingClearsBuffersOnBothSidesOfStreaming) {
  for (const size_t size : {size_t{0}, size_t{1}, kStreamedZeroBytes - 1,
                            kStreamedZeroBytes, kStreamedZeroBytes + 77}) {
    EXPECT_EQ(WrongBytes(kGuard + 3, size, false), 0u) << "size " << size;
  }
}

}  // namespace
