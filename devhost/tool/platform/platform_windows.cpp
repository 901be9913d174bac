// Loading the plug-in as the host does on Windows, and the terminal test.
//
// The library is first mapped as an image resource only, which runs none of
// its code: its registration resource must be there and say it is an
// effect, and it names the entry point. Only then is it loaded for real with
// LoadLibraryW and the entry looked up by that name.
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "devhost/core/registration_properties.h"
#include "devhost/tool/platform/platform.h"

namespace devhost {
namespace {

// Where the host looks for the registration: type "KVLS", id 16000, U.S.
// English.
constexpr wchar_t kRegistrationType[] = L"KVLS";
constexpr WORD kRegistrationId = 16000;
constexpr WORD kRegistrationLanguage =
    MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Paths come from the command line, in the ANSI code page, as narrow
// strings; the loader takes wide ones.
std::wstring Widened(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int size =
      MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(),
                      size);
  return wide;
}

std::string Narrowed(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(),
                      size, nullptr, nullptr);
  return narrow;
}

// The system's own words for an error code, without the line break it ends
// them with.
std::string ErrorText(DWORD code) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length != 0 ? std::string(buffer, length) : "";
  LocalFree(buffer);
  // Inserts are left as they are; the only one these codes use is the file.
  for (size_t at; (at = text.find("%1")) != std::string::npos;) {
    text.replace(at, 2, "the file");
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) {
    text = "unknown reason";
  }
  return text + " (error " + std::to_string(code) + ")";
}

// The library mapped as data for as long as its resource is read.
struct DataImage {
  HMODULE module = nullptr;
  ~DataImage() {
    if (module != nullptr) {
      FreeLibrary(module);
    }
  }
};

// Reads and checks the registration resource; on success puts the entry
// point's name in *entryName.
bool CheckRegistration(const std::wstring& path, std::string* entryName,
                       std::string* why) {
  DataImage image;
  image.module =
      LoadLibraryExW(path.c_str(), nullptr,
                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image.module == nullptr) {
    *why = "cannot open as a library: " + ErrorText(GetLastError());
    return false;
  }
  HRSRC found =
      FindResourceExW(image.module, kRegistrationType,
                      MAKEINTRESOURCEW(kRegistrationId), kRegistrationLanguage);
  if (found == nullptr) {
    *why = "no registration resource (type \"KVLS\", id 16000, language 1033)";
    return false;
  }
  const DWORD size = SizeofResource(image.module, found);
  HGLOBAL loaded = LoadResource(image.module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    *why =
        "cannot read the registration resource: " + ErrorText(GetLastError());
    return false;
  }
  std::string reason;
  if (!CheckEffectRegistration(static_cast<const uint8_t*>(bytes), size,
                               entryName, &reason)) {
    *why = "registration resource refused: " + reason;
    return false;
  }
  return true;
}

}  // namespace

const char kPluginFileName[] = "VXE_Bevel_Emboss.CDX";

PluginLibrary LoadPluginLibrary(const std::string& path, std::string* why) {
  namespace fs = std::filesystem;
  const std::wstring widePath = Widened(path);
  std::error_code error;
  if (!fs::is_regular_file(fs::path(widePath), error)) {
    *why = "no such file";
    return {};
  }
  // A bare name would send the loader searching its own folders.
  const std::wstring absolute =
      fs::absolute(fs::path(widePath), error).wstring();
  std::string entryName;
  if (!CheckRegistration(absolute, &entryName, why)) {
    return {};
  }
  HMODULE module = LoadLibraryW(absolute.c_str());
  if (module == nullptr) {
    *why = "cannot load: " + ErrorText(GetLastError());
    return {};
  }
  PluginLibrary plugin;
  plugin.library = std::shared_ptr<void>(
      module, [](void* loaded) { FreeLibrary(static_cast<HMODULE>(loaded)); });
  const FARPROC entry = GetProcAddress(module, entryName.c_str());
  if (entry == nullptr) {
    *why = "no entry point \"" + entryName +
           "\", the name its registration gives: " + ErrorText(GetLastError());
    return {};
  }
  // Through the one function type that converts to and from any other.
  plugin.entry =
      reinterpret_cast<PluginEntryFn>(reinterpret_cast<void (*)()>(entry));
  return plugin;
}

std::string DefaultPluginPath() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    if (length == 0) {
      self.clear();
      break;
    }
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  const std::filesystem::path folder =
      std::filesystem::path(self).parent_path();
  return Narrowed((folder / Widened(kPluginFileName)).wstring());
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

// The console whose mode devhost changed, and its mode before, put back at
// exit so that the shell gets its console as it was.
HANDLE gChangedConsole = INVALID_HANDLE_VALUE;
DWORD gFormerConsoleMode = 0;

void RestoreConsoleMode() {
  if (gChangedConsole != INVALID_HANDLE_VALUE) {
    SetConsoleMode(gChangedConsole, gFormerConsoleMode);
    gChangedConsole = INVALID_HANDLE_VALUE;
  }
}

}  // namespace

bool EnableTerminalEscapes(std::FILE* stream) {
  const HANDLE console =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
    return false;  // a file, a pipe, or a terminal that is no console
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    return true;
  }
  if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;  // a console before Windows 10's escape sequences
  }
  if (gChangedConsole == INVALID_HANDLE_VALUE) {
    gChangedConsole = console;
    gFormerConsoleMode = mode;
    std::atexit(RestoreConsoleMode);
  }
  return true;
}

size_t TerminalColumns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const HANDLE console =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (GetConsoleScreenBufferInfo(console, &info) &&
      info.srWindow.Right > info.srWindow.Left) {
    return size_t(info.srWindow.Right - info.srWindow.Left + 1);
  }
  return 80;
}

size_t LongestFileName(const std::string&) { return 255; }

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsAlive(unsigned long id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) {
    // Denied: it runs, as someone else.
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

void KeepOwner(const std::string&, const std::string&) {}

bool UserMayWrite(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widened(path).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsSuperuser() { return false; }

bool SyncToDisk(std::FILE* file) {
  return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool SyncFolder(const std::string&) { return true; }

void IgnoreBrokenPipes() {}

}  // namespace devhost
