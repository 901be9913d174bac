// devhost's system layer in the page's WebAssembly module: the plug-in is
// linked into the module, so "loading" it finds its entry, PluginMain, the
// function the library exports as "main". The module has no files, no
// terminal and no other processes.
#include <cstdio>
#include <memory>

#include "devhost/tool/platform/platform.h"
#include "host/plugin_main.h"

namespace devhost {

const char kPluginFileName[] = "VXE_Bevel_Emboss (linked in)";

PluginLibrary LoadPluginLibrary(const std::string&, std::string*) {
  // Nothing to unload; the pointer only says that the library is there.
  static int linkedIn = 0;
  PluginLibrary plugin;
  plugin.library = std::shared_ptr<void>(&linkedIn, [](void*) {});
  plugin.entry = PluginMain;
  return plugin;
}

std::string DefaultPluginPath() { return kPluginFileName; }

bool IsTerminal(std::FILE*) { return false; }

bool EnableTerminalEscapes(std::FILE*) { return false; }

size_t TerminalColumns(std::FILE*) { return 80; }

size_t LongestFileName(const std::string&) { return 255; }

unsigned long CurrentProcessId() { return 1; }

bool ProcessIsAlive(unsigned long id) { return id == 1; }

void KeepOwner(const std::string&, const std::string&) {}

bool UserMayWrite(const std::string&) { return true; }

bool IsSuperuser() { return false; }

bool SyncToDisk(std::FILE* file) { return std::fflush(file) == 0; }

bool SyncFolder(const std::string&) { return true; }

void IgnoreBrokenPipes() {}

}  // namespace devhost
