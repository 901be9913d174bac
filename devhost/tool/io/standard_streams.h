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

// A stream read to its end, refused as soon as what it holds cannot be a
// PNG devhost reads: when its first bytes are not the PNG signature, or
// past `largestBytes`. False with *why.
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
