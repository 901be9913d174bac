// A batch's progress on standard output: on a terminal one line redrawn in
// place (done and total, frames a second, time left); otherwise one line a
// file; nothing with --quiet.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "devhost/tool/commands/batch_inputs.h"

namespace devhost {

enum class ProgressStyle {
  kLine,   // the line redrawn in place, on a terminal
  kLines,  // one line a file
  kQuiet,  // none
};

// kLine on a terminal, kLines otherwise; kQuiet when asked.
ProgressStyle ProgressStyleFor(bool quiet);

class Progress {
 public:
  // `total` items are listed; `work` of them are to be rendered.
  Progress(ProgressStyle style, size_t total, size_t work);

  // Called before a failure's report, so that it starts a line of its own.
  void Interrupt();
  // Item number `number` (from 1) is over: `outcome` is null when it was
  // written, else what became of it; `worked` when it was one of the items
  // to render.
  void Step(size_t number, const BatchItem& item, const char* outcome,
            bool worked);
  // Ends the redrawn line.
  void End();

 private:
  ProgressStyle style_;
  size_t total_;
  size_t work_;
  size_t worked_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace devhost
