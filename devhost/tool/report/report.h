// The one-line reports a user sees when something fails.
#pragma once

#include <string>
#include <vector>

#include "devhost/tool/report/printable.h"

namespace devhost {

// One line on standard error: "devhost: SUBJECT: WHAT", or "devhost: WHAT"
// when the subject is empty (WHAT then names it).
// While a ReportCapture lives, the reports made on its thread are kept in
// its lines instead (the line as it would be printed, without the newline),
// so that work done on several threads reports in a set order.
void ReportFailure(const std::string& subject, const std::string& what);

class ReportCapture {
 public:
  explicit ReportCapture(std::vector<std::string>* lines);
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

 private:
  std::vector<std::string>* previous_;
};

}  // namespace devhost
