// The end of devhost's standard output: what a command printed must reach
// it, or the run fails.
#pragma once

namespace devhost {

// Flushes standard output. When the command succeeded (`code` 0) but what
// it printed could not all be written (a full disk, a closed pipe), reports
// why in one line and returns the exit code for an output that cannot be
// written; otherwise returns `code` (a failed command has reported its own
// failure already).
int FinishStandardOutput(int code);

}  // namespace devhost
