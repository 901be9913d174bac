// The plug-in as a host loads it: a shared library with one exported entry
// point, "main".
#pragma once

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

// "VXE_Bevel_Emboss.so" in the folder of the running devhost.
std::string DefaultPluginPath();

}  // namespace devhost
