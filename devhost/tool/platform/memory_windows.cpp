// The memory this process may still take, on Windows: the physical memory
// available, and the address space a 32-bit process has left.
#include <windows.h>

#include <algorithm>

#include "devhost/tool/platform/memory.h"

namespace devhost {

std::optional<uint64_t> MemoryForWork() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) {
    return std::nullopt;
  }
  return std::min<uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

}  // namespace devhost
