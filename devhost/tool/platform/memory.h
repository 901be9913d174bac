// The memory this process may still take, as each system tells it: a
// batch's memory gate is sized by it.
#pragma once

#include <cstdint>
#include <optional>

namespace devhost {

// The bytes this process may still take: the least of the memory the
// system has available, the address-space and data limits less what is in
// use, and the control group's limit less its use. Unset when none of them
// can be read.
std::optional<uint64_t> MemoryForWork();

}  // namespace devhost
