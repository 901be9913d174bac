// The parts of a batch: every item in exactly one part, the parts in order
// and even, the same parts on every run; and the K/N text.
#include "devhost/tool/options/shard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using devhost::Shard;
using ::testing::HasSubstr;

// Walks the parts in order and requires each to begin where the one before ended. With more parts
// than items, such as 2 items in 7 parts, some parts are empty and still have to line up.
TEST(Shard, ThePartsTakeEveryItemOnceInOrder) {
  for (size_t total : {0u, 1u, 2u, 7u, 16u, 100u, 1001u}) {
    for (uint32_t count : {1u, 2u, 3u, 4u, 7u, 16u, 33u}) {
      // Counts how often each item was taken; at the end each count must be 1.
      std::vector<int> taken(total, 0);
      size_t next = 0;  // where the next part must begin
      size_t smallest = total;
      size_t largest = 0;
      for (uint32_t index = 1; index <= count; ++index) {
        const devhost::ItemSpan span =
            devhost::ShardSpan(total, Shard{index, count});
        ASSERT_EQ(span.begin, next) << total << " in " << count;
        ASSERT_LE(span.begin, span.end);
        ASSERT_LE(span.end, total);
        for (size_t i = span.begin; i < span.end; ++i) {
          ++taken[i];
        }
        next = span.end;
        smallest = std::min(smallest, span.end - span.begin);
        largest = std::max(largest, span.end - span.begin);
      }
      EXPECT_EQ(next, total);
      EXPECT_EQ(std::count(taken.begin(), taken.end(), 1), ptrdiff_t(total));
      // Even means that sizes differ by one at most: 7 items in 3 parts give parts of 2 or 3.
      EXPECT_LE(largest - smallest, 1u) << total << " in " << count;
    }
  }
}

TEST(Shard, ManyItemsAndManyParts) {
  const size_t total = size_t(1) << 31;
  const Shard last{devhost::kMostShards, devhost::kMostShards};
  EXPECT_EQ(devhost::ShardSpan(total, last).end, total);
  const devhost::ItemSpan first =
      devhost::ShardSpan(total, Shard{1, devhost::kMostShards});
  EXPECT_EQ(first.begin, 0u);
  // 2147483648 / 1000000 is cut to 2147, so the first part takes items 0 to 2146.
  EXPECT_EQ(first.end, total / devhost::kMostShards);
}

TEST(Shard, ReadsKOfN) {
  struct Case {
    const char* text;
    uint32_t index;
    uint32_t count;
  };
  // Both ends of the range are included: part 1 of 1, the last part of 8 and the largest count.
  // Leading zeros are accepted, so 007 reads as 7.
  for (const Case& c :
       {Case{"1/1", 1, 1}, Case{"3/8", 3, 8}, Case{"8/8", 8, 8},
        Case{"007/10", 7, 10}, Case{"1000000/1000000", 1000000, 1000000}}) {
    Shard shard;
    std::string why;
    ASSERT_TRUE(devhost::ParseShard(c.text, &shard, &why)) << why;
    EXPECT_EQ(shard.index, c.index) << c.text;
    EXPECT_EQ(shard.count, c.count) << c.text;
  }
}

TEST(Shard, RefusalsSayWhy) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Malformed text is told apart from numbers out of range. A part beyond the count quotes that
  // count, while a bad count is reported as such, even in 1/0, where no part could fit.
  const Case cases[] = {
      {"", "not a part"},
      {"3", "not a part"},
      {"3/", "not a part"},
      {"/8", "not a part"},
      {"a/b", "not a part"},
      {"-1/8", "not a part"},
      {"1/8/2", "not a part"},
      {"1 /8", "not a part"},
      {"0/8", "the part is 1 to 8 (parts count from 1)"},
      {"9/8", "the part is 1 to 8"},
      {"1/0", "the number of parts is 1 to 1000000"},
      {"1/1000001", "the number of parts is 1 to 1000000"},
  };
  for (const Case& c : cases) {
    Shard shard;
    std::string why;
    EXPECT_FALSE(devhost::ParseShard(c.text, &shard, &why)) << c.text;
    // The message must repeat the option and the text as typed, ahead of the reason.
    EXPECT_THAT(why, HasSubstr(std::string("--shard ") + c.text + ": "));
    EXPECT_THAT(why, HasSubstr(c.reason)) << c.text;
  }
}

}  // namespace
