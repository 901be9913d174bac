// What differs between the systems devhost runs on: loading the plug-in's
// library, finding devhost's own folder, and telling a terminal from a file.
// Each system has its own source file; everything else in devhost is
// portable.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/host_records.h"

namespace devhost {

struct PluginLibrary {
  std::shared_ptr<void> library;  // unloaded with the last copy
  PluginEntryFn entry = nullptr;
};

// Loads the library at `path` and finds "main". On failure returns a
// library without an entry and puts the reason in *why: the file is
// missing, it does not load (the loader's own words), or it has no "main".
PluginLibrary LoadPluginLibrary(const std::string& path, std::string* why);

// The plug-in's library in the folder of the running devhost.
std::string DefaultPluginPath();

// True when `stream` goes to a terminal (a person watching), false for a
// file or a pipe.
bool IsTerminal(std::FILE* stream);

}  // namespace devhost
