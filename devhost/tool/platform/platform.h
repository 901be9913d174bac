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

// The plug-in library's file name on this system: "VXE_Bevel_Emboss.so",
// or "VXE_Bevel_Emboss.CDX" on Windows.
extern const char kPluginFileName[];

// Loads the library at `path` and finds its entry point. On failure returns
// a library without an entry and puts the reason in *why: the file is
// missing, it does not load (the loader's own words), or it has no entry.
// On Linux the entry is "main". On Windows, as the host does, the library's
// registration resource is read first, without running any of its code: a
// library without one, whose property list is malformed or whose kind is
// not an effect is refused, and the entry is the one its "wx86" property
// names.
PluginLibrary LoadPluginLibrary(const std::string& path, std::string* why);

// kPluginFileName in the folder of the running devhost.
std::string DefaultPluginPath();

// True when `stream` goes to a terminal (a person watching), false for a
// file or a pipe.
bool IsTerminal(std::FILE* stream);
// Makes the terminal `stream` goes to take the escape sequences that redraw
// a line in place (carriage return, erase to the end of the line); false
// when it cannot, and the line is to be written as plain lines instead. A
// POSIX terminal takes them as it is; a Windows console gets its
// virtual-terminal mode turned on (ENABLE_VIRTUAL_TERMINAL_PROCESSING), and
// its former mode back when devhost exits; a console too old for that mode
// refuses it.
bool EnableTerminalEscapes(std::FILE* stream);
// The width of the terminal `stream` goes to, in columns (80 when it cannot
// be told).
size_t TerminalColumns(std::FILE* stream);

// What the atomic replacement of an output needs.

// The longest file name, in bytes, the folder's file system takes.
size_t LongestFileName(const std::string& folder);
// This process's id, and whether a process with an id runs (false when it
// surely does not).
unsigned long CurrentProcessId();
bool ProcessIsAlive(unsigned long id);
// Gives `replacement` the owner and group of `original`, where this user
// may (a file of someone else's is replaced as this user's own).
void KeepOwner(const std::string& original, const std::string& replacement);
// Whether this user may write the existing file at `path` as it stands,
// as an open for writing (cp, a shell's redirection) would find it: false
// only when the system refuses it (permission denied; on Windows, the
// read-only attribute), true otherwise, a missing file included.
bool UserMayWrite(const std::string& path);
// Whether this process may write any file whatever its mode (root on
// Linux; never on Windows).
bool IsSuperuser();
// Flushes a written file to the disk before it is renamed into place.
bool SyncToDisk(std::FILE* file);
// Syncs the folder's entries to the disk after a rename into it, so that a
// power cut cannot lose a file reported written. False with errno set. On
// Windows, which cannot sync a folder, the file system's journal keeps the
// rename: true.
bool SyncFolder(const std::string& folder);

// A write to a pipe whose reader has gone fails (EPIPE), to be reported,
// instead of ending the process. Nothing to do on Windows.
void IgnoreBrokenPipes();

}  // namespace devhost
