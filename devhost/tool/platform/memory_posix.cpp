// The memory this process may still take, on Linux.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "devhost/tool/platform/memory.h"

namespace devhost {
namespace {

void Least(std::optional<uint64_t>* least, uint64_t bytes) {
  *least = least->has_value() ? std::min(**least, bytes) : bytes;
}

// "MemAvailable: N kB" from /proc/meminfo.
std::optional<uint64_t> SystemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") {
      return kilobytes * 1024;
    }
  }
  return std::nullopt;
}

// The bytes of address space in use (the first field of statm, in pages).
std::optional<uint64_t> AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  if (!(statm >> pages)) {
    return std::nullopt;
  }
  return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

// This process's control group's limit less its use (cgroup v2).
std::optional<uint64_t> GroupAvailable() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  std::string path;
  while (std::getline(groups, line)) {
    if (line.rfind("0::", 0) == 0) {
      path = line.substr(3);
    }
  }
  if (path.empty()) {
    return std::nullopt;
  }
  const auto read = [](const std::string& file) -> std::optional<uint64_t> {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text == "max") {
      return std::nullopt;
    }
    std::istringstream number(text);
    uint64_t value = 0;
    return number >> value ? std::optional<uint64_t>(value) : std::nullopt;
  };
  // The group as this process sees it; inside a container its own group
  // is often the root of the mounted tree.
  for (const std::string& folder :
       {"/sys/fs/cgroup" + path, std::string("/sys/fs/cgroup")}) {
    const std::optional<uint64_t> limit = read(folder + "/memory.max");
    const std::optional<uint64_t> used = read(folder + "/memory.current");
    if (limit.has_value() && used.has_value()) {
      return *limit > *used ? *limit - *used : 0;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> MemoryForWork() {
  std::optional<uint64_t> least = SystemAvailable();
  if (const std::optional<uint64_t> group = GroupAvailable()) {
    Least(&least, *group);
  }
  const std::optional<uint64_t> inUse = AddressSpaceInUse();
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        inUse.has_value()) {
      const uint64_t cap = uint64_t(limit.rlim_cur);
      Least(&least, cap > *inUse ? cap - *inUse : 0);
    }
  }
  return least;
}

}  // namespace devhost
