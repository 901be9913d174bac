// One of N parts of a batch, for a farm that splits one batch over several
// machines (a job array): part K of N takes a run of the batch's items in
// their set order, and the N parts together take every item exactly once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devhost {

inline constexpr uint32_t kMostShards = 1000000;

struct Shard {
  uint32_t index = 1;  // K, from 1
  uint32_t count = 1;  // N
};

// Reads "K/N" with 1 <= K <= N <= kMostShards; false with the reason
// otherwise.
bool ParseShard(std::string_view text, Shard* shard, std::string* why);

// The items [begin, end) of `total` that part `shard` takes: the parts
// follow one another in order and differ in size by at most one item.
struct ItemSpan {
  size_t begin = 0;
  size_t end = 0;
};
ItemSpan ShardSpan(size_t total, const Shard& shard);

}  // namespace devhost
