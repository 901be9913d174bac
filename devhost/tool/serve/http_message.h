// What the HTTP server's connections share about a request and its answer:
// header names compared as HTTP compares them, a deadline as the answer
// names it, and a route's answer with nothing escaping it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "devhost/tool/serve/http_server.h"

namespace devhost {

// True when the two header names are the same, whatever their case.
bool SameName(std::string_view a, std::string_view b);

// "1 s", "0.5 s".
std::string Seconds(std::chrono::milliseconds time);

// The route's answer; an escaped exception becomes a 500 (the handlers
// turn their own failures into answers: this is the last line).
HttpAnswer SafeAnswer(const AnswerFn& answer, const HttpRequest& request);

}  // namespace devhost
