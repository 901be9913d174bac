// What every PNG file starts with, and the most devhost reads of one, from
// a file or a stream.
#pragma once

#include <cstddef>

namespace devhost {

constexpr unsigned char kPngSignature[8] = {0x89, 'P',  'N',  'G',
                                            '\r', '\n', 0x1A, '\n'};

// Image data for 2^26 RGBA pixels even when stored without compression, and
// room for what else a file holds.
constexpr size_t kLargestPngFileBytes = size_t{512} << 20;

}  // namespace devhost
