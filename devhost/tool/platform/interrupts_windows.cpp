// The interrupt's system calls on Windows. The C runtime turns a console's
// Ctrl+C into SIGINT on a thread of its own.
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <csignal>

#include "devhost/tool/platform/interrupts.h"

namespace devhost {

bool RemoveFileAtOnce(const char* path) { return _unlink(path) == 0; }

void PauseBriefly() { Sleep(1); }

void WriteToStandardError(const char* text, size_t length) {
  _write(2, text, static_cast<unsigned>(length));
}

void ExitAtOnce(int code) { _exit(code); }

void OnInterrupt(void (*handler)(int signal)) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
}

}  // namespace devhost
