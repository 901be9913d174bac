// The line a batch redraws in place on a terminal: how many files are
// done of how many, how fast they go and how long the rest will take.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace devhost {

struct ProgressCounts {
  size_t done = 0;       // frames (files) finished, written or failed
  size_t total = 0;      // files the batch works on
  double seconds = 0;    // since the first file was started
  std::string lastName;  // the file finished last, as printed
};

// "12/40 frames  3.4 frames/s  0:08 left  shot/f.0012.png", cut to fit in
// `columns` (a line that wraps cannot be redrawn). The rate and the time
// left show "--" until a file is done.
std::string ProgressLine(const ProgressCounts& counts, size_t columns);

// True when the progress goes to `stream` as one line redrawn in place: a
// terminal that takes the escape sequences for it (a Windows console once
// its virtual-terminal mode is on). False for a file, a pipe, or a console
// that refuses the mode, which get one plain line a file.
bool RedrawsInPlace(std::FILE* stream);

// Seconds as "m:ss", or "h:mm:ss" from an hour.
std::string DurationText(double seconds);

}  // namespace devhost
