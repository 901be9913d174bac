// devhost --version: devhost's release number, and the plug-in's as its
// about text gives it, one line each.
#pragma once

#include <string>

namespace devhost {

int RunVersion(const std::string& pluginPath);

}  // namespace devhost
