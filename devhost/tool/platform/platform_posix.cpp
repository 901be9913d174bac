// Loading the plug-in with the dynamic loader, and the terminal test.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "devhost/tool/platform/platform.h"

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

bool EnableTerminalEscapes(std::FILE* stream) { return IsTerminal(stream); }

size_t TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

size_t LongestFileName(const std::string& folder) {
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<size_t>(longest) : 255;
}

unsigned long CurrentProcessId() {
  return static_cast<unsigned long>(getpid());
}

bool ProcessIsAlive(unsigned long id) {
  if (id == 0 || id > static_cast<unsigned long>(INT32_MAX)) {
    return false;
  }
  // EPERM: it runs, as someone else.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

void KeepOwner(const std::string& original, const std::string& replacement) {
  struct stat status;
  if (stat(original.c_str(), &status) == 0) {
    // Refused unless this user may give the file away: it stays this
    // user's own.
    if (chown(replacement.c_str(), status.st_uid, status.st_gid) != 0) {
      (void)!chown(replacement.c_str(), static_cast<uid_t>(-1), status.st_gid);
    }
  }
}

bool UserMayWrite(const std::string& path) {
  // As this process's effective user, as an open would be judged.
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ||
         (errno != EACCES && errno != EPERM);
}

bool IsSuperuser() { return geteuid() == 0; }

bool SyncToDisk(std::FILE* file) {
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool SyncFolder(const std::string& folder) {
  const int descriptor =
      open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  // EINVAL: a file system that cannot sync a folder at all.
  const bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  const int syncErrno = errno;
  close(descriptor);
  errno = syncErrno;
  return synced;
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace devhost
