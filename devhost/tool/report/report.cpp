#include "devhost/tool/report/report.h"

#include <cstdio>

namespace devhost {
namespace {

// The host shows carriage returns as line breaks; a one-line report shows
// them as spaces, and any other control character as an escape, so that a
// file name cannot move the terminal's cursor or end the line.
std::string OnOneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      line += ' ';
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      line += Printable(std::string(1, c));
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

namespace {
thread_local std::vector<std::string>* capturedReports = nullptr;
}  // namespace

ReportCapture::ReportCapture(std::vector<std::string>* lines)
    : previous_(capturedReports) {
  capturedReports = lines;
}

ReportCapture::~ReportCapture() { capturedReports = previous_; }

void ReportFailure(const std::string& subject, const std::string& what) {
  if (capturedReports != nullptr) {
    capturedReports->push_back(
        "devhost: " + (subject.empty() ? "" : OnOneLine(subject) + ": ") +
        OnOneLine(what));
    return;
  }
  std::fflush(stdout);
  if (subject.empty()) {
    std::fprintf(stderr, "devhost: %s\n", OnOneLine(what).c_str());
  } else {
    std::fprintf(stderr, "devhost: %s: %s\n", OnOneLine(subject).c_str(),
                 OnOneLine(what).c_str());
  }
  std::fflush(stderr);
}

}  // namespace devhost
