// devhost serve's request handling in process: the bytes as a request read
// by the server's HTTP parser with the server's bounds, its head through
// the request guard, its body through the page's JSON settings parser (and
// the whole input through both the nesting check and that parser), all
// without a socket. Nothing here may crash, hang or read past a bound.
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "devhost/tool/serve/page_server.h"
#include "devhost/tool/serve/picture_request.h"
#include "devhost/tool/serve/request_guard.h"

namespace {

namespace http = boost::beast::http;

void Request(std::string_view bytes) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(uint32_t(devhost::kLargestRequestHead));
  parser.body_limit(devhost::kLargestSettingsBody);
  parser.eager(true);
  boost::system::error_code error;
  size_t at = 0;
  while (at < bytes.size() && !parser.is_done()) {
    const size_t used = parser.put(
        boost::asio::buffer(bytes.data() + at, bytes.size() - at), error);
    if (error || used == 0) {
      break;
    }
    at += used;
  }
  if (!parser.is_header_done()) {
    return;
  }
  const auto& message = parser.get();
  devhost::RequestHead head;
  size_t lines = 0;
  for (const auto& field : message) {
    ++lines;
    if (field.name() == http::field::host && !head.host) {
      head.host = std::string(field.value());
    } else if (field.name() == http::field::origin && !head.origin) {
      head.origin = std::string(field.value());
    }
  }
  devhost::CheckHeaderLines(lines);
  const std::string_view target = message.target();
  head.method = std::string(message.method_string());
  head.path = std::string(target.substr(0, target.find('?')));
  devhost::CheckSender(head, 8620);
  if (parser.is_done()) {
    devhost::PictureRequest request;
    std::string why;
    devhost::ParsePictureRequest(message.body(), &request, &why);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > devhost::kLargestSettingsBody + devhost::kLargestRequestHead) {
    return 0;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Request(bytes);
  devhost::NestsDeeperThan(bytes, devhost::kDeepestJson);
  devhost::PictureRequest request;
  std::string why;
  devhost::ParsePictureRequest(bytes, &request, &why);
  return 0;
}
