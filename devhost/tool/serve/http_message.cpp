/*
 * Compares header names, words deadlines and builds plain-text answers; header lookup goes through
 * SameName, and the answers made for caught exceptions through LineAnswer.
 */
#include "devhost/tool/serve/http_message.h"

#include <exception>
#include <new>

namespace devhost {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

std::string Seconds(std::chrono::milliseconds time) {
  // Whole tenths, the rest cut off: 1250 ms gives 12 and so "1.2 s", 2000 ms gives 20 and so "2
  // s".
  const auto tenths = time.count() / 100;
  // Built by appending (a chain of string temporaries draws a false overlap
  // warning from GCC 12 at -O3).
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text.append(".").append(std::to_string(tenths % 10));
  }
  return text.append(" s");
}

HttpAnswer SafeAnswer(const AnswerFn& answer, const HttpRequest& request) {
  // bad_alloc is itself a std::exception, so its clause must stay first to give 507 rather than
  // 500.
  try {
    return answer(request);
  } catch (const std::bad_alloc&) {
    return LineAnswer(507, "devhost serve: not enough memory to answer");
  } catch (const std::exception& e) {
    return LineAnswer(500, std::string("devhost serve: ") + e.what());
  } catch (...) {
    return LineAnswer(500, "devhost serve: an unexpected failure");
  }
}

// The first match wins; an absent header and an empty one both give "", which HasHeader tells
// apart.
std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) {
      return value;
    }
  }
  return "";
}

bool HttpRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers) {
    if (SameName(header.first, name)) {
      return true;
    }
  }
  return false;
}

HttpAnswer LineAnswer(int status, const std::string& line) {
  HttpAnswer answer;
  answer.status = status;
  answer.type = "text/plain; charset=utf-8";
  answer.body = line + "\n";
  return answer;
}

}  // namespace devhost
