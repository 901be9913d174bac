// How much memory the files of a batch take at once. Each file's peak is
// estimated from its header before it is decoded, and a worker waits for
// the memory its file needs, so that many large files on many cores do not
// run out of memory together; a file that fails for memory anyway is tried
// again with fewer files at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devhost {

// The peak bytes of one file: its PNG bytes, the decoded layer and the
// render's (or the composite's) buffers for an output of outputPixels.
uint64_t FileMemoryEstimate(uint64_t fileBytes, uint64_t layerPixels,
                            uint64_t outputPixels, bool composite);

// What each file's worker takes besides the file: its stack, its share of
// the heap's arenas and its session.
inline constexpr uint64_t kWorkerMemory = uint64_t(16) << 20;

// Whether a file's reports say memory ran out: devhost's own ("...: not
// enough memory for ...") and the plug-in's ("Not enough memory to ..."),
// in any case, anywhere in a line.
bool SaysOutOfMemory(const std::vector<std::string>& reports);

// The workers for the next try of the files that failed for memory with
// `jobs` at once: half as many (at least one).
uint32_t FewerJobs(uint32_t jobs);

// A budget of bytes that workers take before their file's work and give
// back after it. A take waits while the bytes in use and its own would pass
// the budget, unless nothing is in use: a file larger than the whole
// budget runs alone rather than never.
class MemoryGate {
 public:
  explicit MemoryGate(std::optional<uint64_t> budget) : budget_(budget) {}

  void Take(uint64_t bytes);
  void Give(uint64_t bytes);
  uint64_t InUse();

 private:
  std::optional<uint64_t> budget_;  // unset: no limit
  uint64_t inUse_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
};

}  // namespace devhost
