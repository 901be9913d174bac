// Text made fit for a one-line report, without any I/O: what the rooms
// that know no I/O (options, the request guard) take of the reports.
#pragma once

#include <string>

namespace devhost {

// The text with each control character shown as an escape ("\x1b").
std::string Printable(const std::string& text);

// A path as a report's subject: an empty one is shown as "" rather than
// leaving the report without a subject.
std::string Named(const std::string& path);

}  // namespace devhost
