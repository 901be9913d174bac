// The path "-": standard input where a file is read, standard output where
// one is written. Every command decides with IsStandardStream.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace devhost {

// True for "-", the name of standard input or output.
bool IsStandardStream(const std::string& path);

// A PNG read from a stream chunk by chunk, up to its end chunk, refused as
// soon as what it holds cannot be a PNG devhost reads: when its first bytes
// are not the PNG signature, when a chunk's length or type is malformed, or
// when a chunk would pass `largestBytes` (refused from its length, unread).
// The memory it takes is the PNG's bytes and one block of the reading.
// What follows the end chunk is read and dropped, as a file's is ignored,
// and refused as trailing bytes when the whole stream passes
// `largestBytes`. A stream cut short gives what it held, for the PNG
// reader to call truncated. False with *why.
bool ReadPngStream(std::FILE* stream, size_t largestBytes,
                   std::vector<unsigned char>* bytes, std::string* why);
// ReadPngStream on standard input, at the limit of a file.
bool ReadStandardInput(std::vector<unsigned char>* bytes, std::string* why);

// A whole file to standard output, in binary; false with *why, which says
// why the system refused it.
bool WriteStandardOutput(const std::vector<unsigned char>& file,
                         std::string* why);

// The end of standard output, when a command is done: what it printed must
// reach it. When the command succeeded (`code` 0) but its output could not
// all be written (a full disk, a closed pipe), reports why in one line and
// returns the exit code of an output that cannot be written; otherwise
// returns `code` (a failed command has reported its own failure).
int FinishStandardOutput(int code);

}  // namespace devhost
