// The request guard alone: who may ask (the exact Host and Origin, the
// browser's Sec-Fetch-Site), the bounds of a head and a body at their
// edges, and JSON nesting judged before anything parses it.
#include "devhost/tool/serve/request_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "devhost/tool/serve/picture_request.h"

namespace {

using devhost::CheckSender;
using devhost::RequestHead;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int kPort = 8620;

RequestHead Head(std::optional<std::string> host,
                 std::optional<std::string> origin = std::nullopt,
                 std::optional<std::string> site = std::nullopt) {
  RequestHead head;
  head.method = "POST";
  head.path = "/api/render";
  head.host = std::move(host);
  head.origin = std::move(origin);
  head.fetchSite = std::move(site);
  return head;
}

TEST(RequestGuard, TakesOnlyItsOwnAuthorityWhole) {
  const struct {
    const char* authority;
    bool ours;
  } cases[] = {
      {"127.0.0.1:8620", true},
      {"localhost:8620", true},
      // Names that end or begin as the server's own are other names.
      {"attacker.localhost:8620", false},
      {"evil-localhost:8620", false},
      {"x127.0.0.1:8620", false},
      {"127.0.0.1:86200", false},
      {"localhost:8620.attacker.example", false},
      {"localhost:862", false},
      {"localhost", false},
      {"127.0.0.1:", false},
      {"LOCALHOST:8620", false},
      {"[::1]:8620", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(devhost::IsOwnAuthority(c.authority, kPort), c.ours)
        << c.authority;
  }
}

TEST(RequestGuard, RefusesOtherSendersWithOneLine) {
  const struct {
    RequestHead head;
    int status;
    const char* line;
  } cases[] = {
      {Head("127.0.0.1:8620"), 0, ""},
      {Head("localhost:8620", "http://localhost:8620", "same-origin"), 0, ""},
      {Head("127.0.0.1:8620", std::nullopt, "none"), 0, ""},
      {Head(std::nullopt), 403, "devhost serve: refused: the request is"},
      {Head("attacker.localhost:8620"), 403,
       "devhost serve: refused: the request is addressed to "
       "\"attacker.localhost:8620\""},
      {Head("127.0.0.1:8620", "http://attacker.localhost:8620"), 403,
       "devhost serve: refused: a request from another site "
       "(http://attacker.localhost:8620)"},
      {Head("127.0.0.1:8620", "http://evil-localhost:8620"), 403,
       "devhost serve: refused: a request from another site"},
      {Head("127.0.0.1:8620", "https://127.0.0.1:8620"), 403,
       "devhost serve: refused: a request from another site"},
      {Head("127.0.0.1:8620", "null"), 403,
       "devhost serve: refused: a request from another site"},
      {Head("127.0.0.1:8620", ""), 403,
       "devhost serve: refused: a request from another site"},
      {Head("127.0.0.1:8620", std::nullopt, "cross-site"), 403,
       "devhost serve: refused: a request from another site"},
      {Head("127.0.0.1:8620", std::nullopt, "same-site"), 403,
       "devhost serve: refused: a request from another site"},
  };
  for (const auto& c : cases) {
    const devhost::Refusal refusal = CheckSender(c.head, kPort);
    EXPECT_EQ(refusal.status, c.status) << c.head.host.value_or("(none)") << " "
                                        << c.head.origin.value_or("(none)");
    EXPECT_THAT(refusal.line, StartsWith(c.line));
  }
  // What is echoed is cut and made printable.
  const devhost::Refusal long_host =
      CheckSender(Head(std::string(5000, 'a') + "\x01"), kPort);
  EXPECT_EQ(long_host.status, 403);
  EXPECT_LT(long_host.line.size(), 300u);
}

TEST(RequestGuard, BoundsLinesAndBodiesAtTheirEdges) {
  EXPECT_EQ(devhost::CheckHeaderLines(devhost::kMostHeaderLines).status, 0);
  EXPECT_EQ(devhost::CheckHeaderLines(devhost::kMostHeaderLines + 1).status,
            431);
  EXPECT_EQ(devhost::CheckBodySize(1000, 1000).status, 0);
  EXPECT_EQ(devhost::CheckBodySize(1001, 1000).status, 413);
}

TEST(RequestGuard, JudgesNestingFromTheBracketsOutsideStrings) {
  const struct {
    std::string json;
    int deepest;
    bool deeper;
  } cases[] = {
      {"{}", 1, false},
      {"{\"a\":{}}", 1, true},
      {"{\"a\":{}}", 2, false},
      {"[[[[]]]]", 3, true},
      {"[[[[]]]]", 4, false},
      // Brackets in strings, and escaped quotes, are text.
      {"{\"a\":\"[[[[[[[[[[\"}", 1, false},
      {"{\"a\":\"\\\"[[[[\"}", 1, false},
      {"{\"a\":\"\\\\\",\"b\":[[]]}", 2, true},
      // Closing more than was opened gives no credit.
      {"]]]][[[[", 3, true},
      {std::string(100000, '['), devhost::kDeepestJson, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(devhost::NestsDeeperThan(c.json, c.deepest), c.deeper)
        << c.json.substr(0, 40) << " / " << c.deepest;
  }
}

TEST(RequestGuard, RefusesDeepJsonBeforeParsingIt) {
  // Deep enough to overflow the stack of a recursive walk: refused by its
  // depth, not parsed.
  const std::string deep = "{\"settings\":" + std::string(60000, '[') +
                           std::string(60000, ']') + "}";
  devhost::PictureRequest request;
  std::string why;
  EXPECT_FALSE(devhost::ParsePictureRequest(deep, &request, &why));
  EXPECT_THAT(why, HasSubstr("nests deeper"));
  // Keyframes are as deep as the settings go, and are taken as far as the
  // nesting goes.
  why.clear();
  devhost::ParsePictureRequest(
      R"({"settings":{"angle":{"1":0,"24":360}},"view":"composite"})", &request,
      &why);
  EXPECT_THAT(why, Not(HasSubstr("nests deeper")));
  EXPECT_TRUE(devhost::ParsePictureRequest(
      R"({"settings":{"blur":4},"view":"shadow","draft":true})", &request,
      &why))
      << why;
  EXPECT_EQ(request.view, devhost::View::kShadow);
  EXPECT_TRUE(request.draft);
}

}  // namespace
