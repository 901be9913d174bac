// A batch's progress on standard output: a bar redrawn in place on a
// terminal, one line a file otherwise.
#pragma once

#include <cstddef>

#include "devhost/tool/commands/batch_inputs.h"

namespace devhost {

class Progress {
 public:
  explicit Progress(size_t total);

  // Called before a failure's report, so that it starts a line of its own.
  void Interrupt();
  // File number `done` (from 1) is over; `outcome` is null when it was
  // written, else what became of it.
  void Step(size_t done, const BatchItem& item, const char* outcome);
  // Ends the bar's line.
  void End();

 private:
  size_t total_;
  bool bar_;
  bool drawn_ = false;
};

}  // namespace devhost
