// The path "-": standard input where a file is read, standard output where
// one is written. Every command decides with IsStandardStream.
#pragma once

#include <string>
#include <vector>

namespace devhost {

// True for "-", the name of standard input or output.
bool IsStandardStream(const std::string& path);

// Standard input, read to its end; false with *why.
bool ReadStandardInput(std::vector<unsigned char>* bytes, std::string* why);

// A whole file to standard output, in binary; false with *why.
bool WriteStandardOutput(const std::vector<unsigned char>& file,
                         std::string* why);

}  // namespace devhost
