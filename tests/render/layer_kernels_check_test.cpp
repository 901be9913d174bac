// Each vectorised form of the job's alpha extraction and layer write against
// the plain one, byte for byte: every width up to past three vectors, rows in
// either direction with slack between them, random pixels, guards around the
// image and the maps, planes of the image's pitch and of the band job's, whole
// images and ranges of rows, the layer written with ordinary and with
// streaming stores. The streamed zeroing of the job's buffers: every byte of
// the buffer and none beside it, at every start and length around its steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "render/bevel_job.h"
#include "render/layer_kernels.h"
#include "tests/support/kernel_check.h"

namespace {

using kernel_check::Form;
using kernel_check::GuardedBuffer;

constexpr int32_t kRowSlack = 12;
constexpr uint8_t kMark = 0xA5;

// The forms the job installs.
std::vector<Form<ExtractAlphaRowsForm>> AlphaForms() {
  return kernel_check::InstalledForms(&BevelKernels::extractAlpha);
}

// Both stores of each form the job installs.
std::vector<Form<WriteBevelRowsForm>> WriteForms() {
  std::vector<Form<WriteBevelRowsForm>> forms =
      kernel_check::InstalledForms(&BevelKernels::writeRows);
  for (Form<WriteBevelRowsForm> streaming :
       kernel_check::InstalledForms(&BevelKernels::writeRowsStreaming)) {
    streaming.name = streaming.name == std::string("Sse2") ? "StreamingSse2"
                                                           : "StreamingAvx2";
    forms.push_back(streaming);
  }
  return forms;
}

// An image of random pixels inside guards; rows go down memory or up it,
// and start `shift` bytes past a 4-byte boundary.
struct TestImage {
  GuardedBuffer<uint8_t> memory;
  LayerImage view{};

  TestImage(int32_t w, int32_t h, bool upward, std::mt19937* random,
            int32_t shift = 0)
      : memory(static_cast<size_t>(4 * w + kRowSlack) * h + shift, kMark) {
    const int32_t rowBytes = 4 * w + kRowSlack;
    std::uniform_int_distribution<int32_t> byte(0, 255);
    for (size_t k = 0; k < memory.size(); ++k) {
      memory[k] = static_cast<uint8_t>(byte(*random));
    }
    uint8_t* first = memory.data() + shift;
    if (upward) {
      first += static_cast<size_t>(rowBytes) * (h - 1);
    }
    view.pixels = reinterpret_cast<Pixel8*>(first);
    view.rowBytes = upward ? -rowBytes : rowBytes;
    view.width = w;
    view.height = h;
  }

  TestImage(const TestImage& other) : memory(other.memory), view(other.view) {
    view.pixels = reinterpret_cast<Pixel8*>(
        memory.data() + (reinterpret_cast<const uint8_t*>(other.view.pixels) -
                         other.memory.data()));
  }
};

class AlphaKernelsCheck
    : public testing::TestWithParam<Form<ExtractAlphaRowsForm>> {};
class LayerWriteCheck
    : public testing::TestWithParam<Form<WriteBevelRowsForm>> {};

// The whole image, and ranges of its rows that leave the other map rows
// alone.
TEST_P(AlphaKernelsCheck, MatchesThePlainLoop) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7401);
  for (const bool upward : {false, true}) {
    for (int32_t w = 1; w <= 53; ++w) {
      for (int32_t h = 1; h <= 4; ++h) {
        const TestImage image(w, h, upward, &random);
        for (const auto& [first, end] :
             {std::pair{0, h}, std::pair{1, h}, std::pair{0, h - 1},
              std::pair{h / 2, h / 2 + 1}}) {
          const size_t size = static_cast<size_t>(w) * h;
          GuardedBuffer<uint8_t> plain(size, kMark);
          GuardedBuffer<uint8_t> fast(size, kMark);
          EXPECT_EQ(
              ExtractAlphaRowsPlain(&image.view, first, end, plain.data()), 0);
          EXPECT_EQ(GetParam().function(&image.view, first, end, fast.data()),
                    0);
          EXPECT_EQ(plain.Mismatches(fast) + fast.SpoiltGuards(), 0u)
              << "w " << w << ", h " << h << ", upward " << upward << ", rows "
              << first << " to " << end;
        }
      }
    }
  }
}

// The layer written by `write` (rows 0 to h - 2 through it, then the last
// row) and by the plain loop into copies of one random image, from one
// random plane of the given pitch (with random values in its slack) and
// colour: the bytes that differ, guards included.
size_t LayerMismatches(WriteBevelRowsForm write, int32_t w, int32_t h,
                       int32_t planePitch, bool upward, int32_t shift,
                       std::mt19937* random) {
  std::uniform_int_distribution<int32_t> byte(0, 255);
  GuardedBuffer<uint8_t> plane(static_cast<size_t>(planePitch) * h, kMark);
  for (size_t k = 0; k < plane.size(); ++k) {
    plane[k] = static_cast<uint8_t>(byte(*random));
  }
  const Pixel8 color = {
      static_cast<uint8_t>(byte(*random)), static_cast<uint8_t>(byte(*random)),
      static_cast<uint8_t>(byte(*random)), static_cast<uint8_t>(byte(*random))};
  TestImage plain(w, h, upward, random, shift);
  TestImage fast = plain;
  EXPECT_EQ(WriteBevelRowsPlain(plane.data(), planePitch, &color, &plain.view,
                                0, h - 1),
            0);
  EXPECT_EQ(FinishBevelLayer(&plain.view), 0);
  EXPECT_EQ(write(plane.data(), planePitch, &color, &fast.view, 0, h - 1), 0);
  EXPECT_EQ(FinishBevelLayer(&fast.view), 0);
  return plain.memory.Mismatches(fast.memory) + fast.memory.SpoiltGuards();
}

// Rows that start at each of the four 4-byte offsets from a 16-byte boundary
// (kRowSlack moves each row by 12 more) and rows off the pixels' 4-byte
// boundary, which the streaming form leaves to ordinary stores; planes of
// the image's width and of twice it, as the band job keeps them.
TEST_P(LayerWriteCheck, MatchesThePlainLoop) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7402);
  for (const int32_t shift : {0, 1, 2, 3}) {
    for (const bool upward : {false, true}) {
      for (int32_t w = 1; w <= 53; ++w) {
        for (int32_t h = 1; h <= 4; ++h) {
          for (const int32_t pitch : {w, 2 * w}) {
            EXPECT_EQ(LayerMismatches(GetParam().function, w, h, pitch, upward,
                                      shift, &random),
                      0u)
                << "w " << w << ", h " << h << ", plane pitch " << pitch
                << ", upward " << upward << ", shift " << shift;
          }
        }
      }
    }
  }
}

// A range of rows writes those rows and no others.
TEST_P(LayerWriteCheck, WritesOnlyItsRows) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7404);
  const int32_t w = 37;
  const int32_t h = 9;
  std::vector<uint8_t> plane(static_cast<size_t>(w) * h, 77);
  const Pixel8 color = {1, 2, 3, 4};
  for (const auto& [first, end] :
       {std::pair{0, 3}, std::pair{3, 4}, std::pair{4, 8}, std::pair{5, 5}}) {
    TestImage plain(w, h, false, &random);
    const TestImage untouched = plain;
    TestImage fast = plain;
    WriteBevelRowsPlain(plane.data(), w, &color, &plain.view, first, end);
    GetParam().function(plane.data(), w, &color, &fast.view, first, end);
    EXPECT_EQ(plain.memory.Mismatches(fast.memory), 0u)
        << "rows " << first << " to " << end;
    // Rows outside the range keep the image's bytes.
    size_t changedOutside = 0;
    for (int32_t y = 0; y < h; ++y) {
      if (y >= first && y < end) {
        continue;
      }
      const uint8_t* row = reinterpret_cast<const uint8_t*>(fast.view.pixels) +
                           static_cast<ptrdiff_t>(fast.view.rowBytes) * y;
      const uint8_t* before =
          reinterpret_cast<const uint8_t*>(untouched.view.pixels) +
          static_cast<ptrdiff_t>(untouched.view.rowBytes) * y;
      for (int32_t k = 0; k < 4 * w; ++k) {
        changedOutside += row[k] != before[k];
      }
    }
    EXPECT_EQ(changedOutside, 0u) << "rows " << first << " to " << end;
  }
}

// An empty image is neither read nor written.
TEST_P(LayerWriteCheck, LeavesEmptyImagesAlone) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::vector<uint8_t> map(16, kMark);
  const Pixel8 color = {1, 2, 3, 4};
  for (const auto& [w, h] :
       {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}, std::pair{3, -2}}) {
    LayerImage image{};
    image.width = w;
    image.height = h;
    EXPECT_EQ(GetParam().function(map.data(), w, &color, &image, 0, 2), 0);
    EXPECT_EQ(FinishBevelLayer(&image), 0);
  }
  EXPECT_EQ(map, std::vector<uint8_t>(16, kMark));
}

TEST_P(AlphaKernelsCheck, LeavesEmptyImagesAlone) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::vector<uint8_t> map(16, kMark);
  for (const auto& [w, h] :
       {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}, std::pair{3, -2}}) {
    LayerImage image{};
    image.width = w;
    image.height = h;
    EXPECT_EQ(GetParam().function(&image, 0, 2, map.data()), 0);
  }
  EXPECT_EQ(map, std::vector<uint8_t>(16, kMark));
}

INSTANTIATE_TEST_SUITE_P(Forms, AlphaKernelsCheck,
                         testing::ValuesIn(AlphaForms()),
                         kernel_check::FormName<ExtractAlphaRowsForm>);
INSTANTIATE_TEST_SUITE_P(Forms, LayerWriteCheck,
                         testing::ValuesIn(WriteForms()),
                         kernel_check::FormName<WriteBevelRowsForm>);

// The whole-layer entries: both stores, and two rows on each side of the
// size from which the layer is streamed.
TEST(LayerKernelsCheck, WholeLayerEntriesMatchThePlainLoop) {
  std::mt19937 random(7403);
  const auto wholeLayer = [&random](auto write, int32_t w, int32_t h) {
    std::uniform_int_distribution<int32_t> byte(0, 255);
    std::vector<uint8_t> plane(static_cast<size_t>(w) * h);
    for (uint8_t& value : plane) {
      value = static_cast<uint8_t>(byte(random));
    }
    const Pixel8 color = {9, 8, 7, 6};
    TestImage plain(w, h, false, &random);
    TestImage fast = plain;
    WriteBevelLayerPlain(plane.data(), &color, &plain.view);
    write(plane.data(), &color, &fast.view);
    return plain.memory.Mismatches(fast.memory);
  };
  const int32_t streamed = static_cast<int32_t>(kStreamedLayerBytes / 8);
  for (const int32_t w : {streamed - 1, streamed, streamed + 5}) {
    EXPECT_EQ(wholeLayer(WriteBevelLayer, w, 2), 0u) << "w " << w;
  }
  for (const int32_t w : {1, 17, 53}) {
    EXPECT_EQ(wholeLayer(WriteBevelLayer, w, 3), 0u) << "w " << w;
    EXPECT_EQ(wholeLayer(WriteBevelLayerStreaming, w, 3), 0u) << "w " << w;
  }
}

// Zeroes a marked buffer of `size` bytes `start` bytes into its memory;
// returns the bytes that are wrong: inside not 0, or outside not the mark.
size_t WrongBytes(size_t start, size_t size, bool streamed) {
  GuardedBuffer<uint8_t> memory(start + size, kMark);
  if (streamed) {
    EXPECT_EQ(ZeroBytesStreaming(memory.data() + start, size), 0);
  } else {
    EXPECT_EQ(ZeroJobBuffer(memory.data() + start, size), 0);
  }
  size_t wrong = memory.SpoiltGuards();
  for (size_t k = 0; k < memory.size(); ++k) {
    wrong += memory[k] != (k >= start ? 0 : kMark);
  }
  return wrong;
}

// Starts at every offset of a 16-byte boundary (the vector store's
// alignment) and lengths below, at and across one and several 64-byte steps.
TEST(LayerKernelsCheck, StreamedZeroingClearsTheBufferAndNothingElse) {
  for (size_t start = 0; start < 16; ++start) {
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
    EXPECT_EQ(WrongBytes(3, size, false), 0u) << "size " << size;
  }
}

}  // namespace
