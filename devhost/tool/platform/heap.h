// How devhost's process takes its memory from the system.
#pragma once

namespace devhost {

// Sets the C library's heap up for renders of large layers, where the
// system allows it (see heap.cpp); nothing elsewhere.
void PrepareHeap();

}  // namespace devhost
