// devhost --version: devhost's version, and the plug-in's as its global
// setup gives it.
#pragma once

#include <string>

namespace devhost {

int RunVersion(const std::string& pluginPath);

}  // namespace devhost
