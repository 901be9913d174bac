#include "devhost/tool/commands/batch_progress.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "devhost/tool/platform/platform.h"

namespace devhost {

Progress::Progress(size_t total) : total_(total), bar_(IsTerminal(stdout)) {}

void Progress::Interrupt() {
  if (bar_ && drawn_) {
    std::printf("\r\x1b[K");
    std::fflush(stdout);
    drawn_ = false;
  }
}

void Progress::Step(size_t done, const BatchItem& item, const char* outcome) {
  if (!bar_) {
    std::printf("[%zu/%zu] %s", done, total_, item.input.c_str());
    if (outcome == nullptr) {
      std::printf(" -> %s\n", item.output.c_str());
    } else {
      std::printf(": %s\n", outcome);
    }
    std::fflush(stdout);
    return;
  }
  constexpr size_t kWidth = 30;
  const size_t filled = total_ == 0 ? kWidth : done * kWidth / total_;
  std::string bar(filled, '#');
  bar.append(kWidth - filled, '.');
  std::printf("\r\x1b[K[%s] %zu/%zu %s", bar.c_str(), done, total_,
              std::filesystem::path(item.input).filename().string().c_str());
  std::fflush(stdout);
  drawn_ = true;
}

void Progress::End() {
  if (bar_ && drawn_) {
    std::printf("\n");
    drawn_ = false;
  }
}

}  // namespace devhost
