/*
 * Turns the text K/N into a checked part, and a part into the run of items it takes. ParseShard
 * goes first: ShardSpan divides by the count and steps back one from the index, so it relies on 1
 * <= K <= N. No state is kept, so machines given the same total and N work out matching runs on
 * their own.
 */
#include "devhost/tool/options/shard.h"

#include <algorithm>
#include <optional>

namespace devhost {
namespace {

std::optional<uint32_t> WholeNumber(std::string_view text) {
  // Seven characters are enough for kMostShards; an eighth is refused even when it is a leading
  // zero.
  if (text.empty() || text.size() > 7 ||
      !std::all_of(text.begin(), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (const char c : text) {
    value = value * 10 + uint32_t(c - '0');  // at most 9999999
  }
  return value;
}

}  // namespace

bool ParseShard(std::string_view text, Shard* shard, std::string* why) {
  const size_t slash = text.find('/');
  const std::optional<uint32_t> index = WholeNumber(text.substr(0, slash));
  const std::optional<uint32_t> count =
      slash == std::string_view::npos ? std::nullopt
                                      : WholeNumber(text.substr(slash + 1));
  const std::string given = "--shard " + std::string(text) + ": ";
  if (!index.has_value() || !count.has_value()) {
    *why = given + "not a part; give K/N, the K-th of N parts (1/4 to 4/4)";
    return false;
  }
  const uint32_t k = *index;
  const uint32_t n = *count;
  if (n == 0 || n > kMostShards) {
    *why = given + "the number of parts is 1 to " + std::to_string(kMostShards);
    return false;
  }
  if (k == 0 || k > n) {
    *why = given + "the part is 1 to " + std::to_string(n) +
           " (parts count from 1)";
    return false;
  }
  *shard = Shard{k, n};
  return true;
}

ItemSpan ShardSpan(size_t total, const Shard& shard) {
  // total * count fits: total is at most 2^32 items, count at most 10^6.
  const auto bound = [&](uint64_t part) {
    // One formula gives both the end of a part and the start of the next, so no gap or overlap can
    // arise: 10 items in 4 parts have the bounds 0, 2, 5, 7, 10.
    return size_t(uint64_t(total) * part / shard.count);
  };
  return ItemSpan{bound(shard.index - 1), bound(shard.index)};
}

}  // namespace devhost
