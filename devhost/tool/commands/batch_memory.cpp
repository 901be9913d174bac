#include "devhost/tool/commands/batch_memory.h"

#include <algorithm>

#include "devhost/tool/options/value_text.h"

namespace devhost {
namespace {

// Measured peaks, per output pixel, with a margin: a render of a 4000 x
// 4000 layer peaks at 211 MB (13 bytes a pixel, 4 of them the decoded
// layer) and its composite at 462 MB (29 bytes a pixel).
constexpr uint64_t kLayerBytesPerPixel = 4;
constexpr uint64_t kRenderBytesPerPixel = 11;
constexpr uint64_t kCompositeBytesPerPixel = 27;

}  // namespace

uint64_t FileMemoryEstimate(uint64_t fileBytes, uint64_t layerPixels,
                            uint64_t outputPixels, bool composite) {
  return fileBytes + layerPixels * kLayerBytesPerPixel +
         outputPixels *
             (composite ? kCompositeBytesPerPixel : kRenderBytesPerPixel);
}

bool SaysOutOfMemory(const std::vector<std::string>& reports) {
  for (const std::string& line : reports) {
    if (LowerCase(line).find("not enough memory") != std::string::npos) {
      return true;
    }
  }
  return false;
}

uint32_t FewerJobs(uint32_t jobs) { return std::max(1u, jobs / 2); }

void MemoryGate::Take(uint64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  released_.wait(lock, [&] {
    return !budget_.has_value() || inUse_ == 0 ||
           (inUse_ <= *budget_ && bytes <= *budget_ - inUse_);
  });
  inUse_ += bytes;
}

void MemoryGate::Give(uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    inUse_ -= std::min(bytes, inUse_);
  }
  released_.notify_all();
}

uint64_t MemoryGate::InUse() {
  std::lock_guard<std::mutex> lock(mutex_);
  return inUse_;
}

}  // namespace devhost
