#include "devhost/tool/io/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "devhost/tool/effect_host.h"

namespace devhost {

int FinishStandardOutput(int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flushErrno = errno;
  // An earlier write may have failed and left nothing to flush.
  if (flushed && !std::ferror(stdout)) {
    return code;
  }
  if (code != kExitDone) {
    return code;
  }
  std::string why = "standard output cannot be written";
  if (flushErrno != 0) {
    why += ": ";
    why += std::strerror(flushErrno);
  }
  ReportFailure("", why);
  return kExitUsage;
}

}  // namespace devhost
