// devhost's exit codes, and how a run that ends with a cleanup keeps the
// first failure.
#pragma once

namespace devhost {

// devhost's exit codes.
enum ExitCode : int {
  kExitDone = 0,
  // The plug-in returned an error, or some files of a batch failed.
  kExitPluginError = 1,
  // Bad usage or bad input: a file, an option, a value, an output path.
  kExitUsage = 2,
  // The plug-in could not be loaded or used, or it misused a service.
  kExitPluginFault = 3,
};

// The exit codes as --help and the README explain them.
extern const char kExitCodesText[];

// The code of a run followed by a cleanup (closing a session): the first
// failure stands, and a clean run takes the cleanup's code.
inline int FirstFailure(int code, int cleanup) {
  return code != kExitDone ? code : cleanup;
}

}  // namespace devhost
