// The batch's progress line: counts, rate and time left worked out from
// the counts, and a line that never wraps on a narrow terminal.
#include "devhost/tool/commands/progress_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

using devhost::ProgressCounts;

TEST(ProgressLine, ShowsCountsRateAndTimeLeft) {
  struct Case {
    ProgressCounts counts;
    const char* line;
  };
  const Case cases[] = {
      {{0, 40, 0, ""}, "0/40 frames  -- frames/s  -- left"},
      {{0, 40, 3.5, ""}, "0/40 frames  -- frames/s  -- left"},
      {{10, 40, 4, "f.0010.png"},
       "10/40 frames  2.5 frames/s  0:12 left  f.0010.png"},
      {{12, 40, 1, ""}, "12/40 frames  12 frames/s  0:03 left"},  // 2.33 s
      {{1, 1001, 6, ""}, "1/1001 frames  0.2 frames/s  1:40:00 left"},
      {{40, 40, 20, ""}, "40/40 frames  2.0 frames/s  0:00 left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devhost::ProgressLine(c.counts, 200), c.line);
  }
}

TEST(ProgressLine, FitsTheTerminalWithoutCuttingACharacter) {
  const ProgressCounts counts{3, 9, 3, "plan-\xc3\xa9t\xc3\xa9.png"};
  const std::string full = devhost::ProgressLine(counts, 1000);
  ASSERT_EQ(full,
            "3/9 frames  1.0 frames/s  0:06 left  plan-\xc3\xa9t\xc3\xa9.png");
  const auto characters = [](const std::string& text) {
    size_t count = 0;
    for (const unsigned char byte : text) {
      count += (byte & 0xC0) != 0x80;
    }
    return count;
  };
  // Cut at every width: a prefix of the full line of that many characters,
  // ending where a character ends.
  for (size_t columns = 0; columns < 60; ++columns) {
    const std::string line = devhost::ProgressLine(counts, columns);
    EXPECT_EQ(full.compare(0, line.size(), line), 0) << columns;
    EXPECT_EQ(characters(line), std::min(columns, characters(full))) << columns;
    EXPECT_TRUE(line.size() == full.size() ||
                (static_cast<unsigned char>(full[line.size()]) & 0xC0) != 0x80)
        << columns;
  }
}

TEST(ProgressLine, DurationsPastAnHour) {
  EXPECT_EQ(devhost::DurationText(0), "0:00");
  EXPECT_EQ(devhost::DurationText(0.2), "0:01");  // never "0:00" while left
  EXPECT_EQ(devhost::DurationText(59.5), "1:00");
  EXPECT_EQ(devhost::DurationText(3599), "59:59");
  EXPECT_EQ(devhost::DurationText(3600), "1:00:00");
  EXPECT_EQ(devhost::DurationText(90061), "25:01:01");
  EXPECT_EQ(devhost::DurationText(-4), "0:00");
  EXPECT_EQ(devhost::DurationText(1e30), "100000:00:00");
}

// A file or a pipe never gets the redrawn line, on any system (a Windows
// console that refuses the escape mode falls back the same way); a POSIX
// terminal does.
TEST(ProgressLine, RedrawnInPlaceOnlyOnATerminalThatTakesEscapes) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(devhost::RedrawsInPlace(file));
  std::fclose(file);
#ifndef _WIN32
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::FILE* terminal = std::fopen(ptsname(master), "w");
  ASSERT_NE(terminal, nullptr);
  EXPECT_TRUE(devhost::RedrawsInPlace(terminal));
  std::fclose(terminal);
  close(master);
#endif
}

}  // namespace
