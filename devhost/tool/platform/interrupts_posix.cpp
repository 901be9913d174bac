// The interrupt's system calls on POSIX systems.
#include <unistd.h>

#include <csignal>
#include <ctime>

#include "devhost/tool/platform/interrupts.h"

namespace devhost {

bool RemoveFileAtOnce(const char* path) { return unlink(path) == 0; }

void PauseBriefly() {
  // Zero seconds and a million nanoseconds. A signal may cut the sleep short; the rest is not
  // slept.
  const timespec pause = {0, 1000000};
  nanosleep(&pause, nullptr);
}

void WriteToStandardError(const char* text, size_t length) {
  ssize_t ignored = write(2, text, length);
  (void)ignored;
}

void ExitAtOnce(int code) { _exit(code); }

void OnInterrupt(void (*handler)(int signal)) {
  // Zeroed flags leave SA_RESTART off, so a blocking call that the signal interrupts can fail with
  // EINTR, and the handler stays installed after it has run.
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace devhost
