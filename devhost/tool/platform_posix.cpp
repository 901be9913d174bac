// Loading the plug-in with the dynamic loader, and the terminal test.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "devhost/tool/platform.h"

namespace devhost {

const char kPluginFileName[] = "VXE_Bevel_Emboss.so";

PluginLibrary LoadPluginLibrary(const std::string& path, std::string* why) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    *why = "no such file";
    return {};
  }
  // A bare name would send the loader searching its own folders.
  const std::string absolute = fs::absolute(path, error).string();
  void* handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    *why = std::string("cannot load: ") + (reason ? reason : "unknown reason");
    return {};
  }
  PluginLibrary plugin;
  plugin.library = std::shared_ptr<void>(handle, [](void* h) { dlclose(h); });
  dlerror();
  void* symbol = dlsym(handle, "main");
  if (symbol == nullptr) {
    *why = "no entry point \"main\"";
    return {};
  }
  // The loader hands out an object pointer; the entry is a function.
  std::memcpy(&plugin.entry, &symbol, sizeof(symbol));
  return plugin;
}

std::string DefaultPluginPath() {
  std::error_code error;
  const std::filesystem::path self =
      std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / kPluginFileName).string();
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace devhost
