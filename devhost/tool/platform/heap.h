// How devhost's process takes its memory from the system.
#pragma once

namespace devhost {

// Sets the C library's heap up for renders of large layers, where the
// system allows it (see heap.cpp); nothing elsewhere.
void PrepareHeap();

// Before `threads` threads each render their own files (a batch): one heap
// arena a thread, so that they neither take turns at one arena's lock nor
// fault in the pages of one heap together. Nothing where PrepareHeap does
// nothing.
void PrepareHeapForThreads(unsigned threads);

}  // namespace devhost
