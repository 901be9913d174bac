/*
 * Reports a batch's progress on standard output: one line redrawn in place, one line for each
 * item, or nothing. In the redrawn style, drawn_ says that a line without its newline is on the
 * terminal. Interrupt therefore has to come before other text is printed, and End after the last
 * Step.
 */
#include "devhost/tool/commands/batch_progress.h"

#include <cstdio>

#include "devhost/tool/commands/progress_line.h"
#include "devhost/tool/platform/platform.h"
#include "devhost/tool/report/report.h"

namespace devhost {

ProgressStyle ProgressStyleFor(bool quiet) {
  if (quiet) {
    return ProgressStyle::kQuiet;
  }
  return RedrawsInPlace(stdout) ? ProgressStyle::kLine : ProgressStyle::kLines;
}

Progress::Progress(ProgressStyle style, size_t total, size_t work)
    : style_(style),
      total_(total),
      work_(work),
      start_(std::chrono::steady_clock::now()) {}

// Goes back to the first column and erases to the end of the line, so that what is printed next
// starts clean; the next Step draws the line again.
void Progress::Interrupt() {
  if (style_ == ProgressStyle::kLine && drawn_) {
    std::printf("\r\x1b[K");
    std::fflush(stdout);
    drawn_ = false;
  }
}

void Progress::Step(size_t number, const BatchItem& item, const char* outcome,
                    bool worked) {
  // The redrawn line counts only items that took work, out of work_, while the line-by-line style
  // shows the item's number out of total_.
  worked_ += worked ? 1 : 0;
  if (style_ == ProgressStyle::kLines) {
    std::printf("[%zu/%zu] %s", number, total_, Printable(item.input).c_str());
    if (outcome == nullptr) {
      std::printf(" -> %s\n", Printable(item.output).c_str());
    } else {
      std::printf(": %s\n", outcome);
    }
    std::fflush(stdout);
  } else if (style_ == ProgressStyle::kLine) {
    ProgressCounts counts;
    counts.done = worked_;
    counts.total = work_;
    counts.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_)
            .count();
    counts.lastName = Printable(item.input);
    // One column short of the width: a line that fills it wraps on some
    // terminals.
    const size_t columns = TerminalColumns(stdout);
    // With 80 columns the text gets 79. A width of 0 or 1 gives 0, since 0 - 1 would wrap to a
    // huge size_t.
    std::printf("\r\x1b[K%s",
                ProgressLine(counts, columns > 1 ? columns - 1 : 0).c_str());
    std::fflush(stdout);
    drawn_ = true;
  }
}

// Unlike Interrupt, this leaves the last line on screen and moves below it.
void Progress::End() {
  if (style_ == ProgressStyle::kLine && drawn_) {
    std::printf("\n");
    drawn_ = false;
  }
}

}  // namespace devhost
