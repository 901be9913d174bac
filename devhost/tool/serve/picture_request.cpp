/*
 * Turns a request's JSON body into a PictureRequest, refusing bad input through *why and false.
 * Nesting is checked first, then the parsed object's settings, view and draft in turn. An absent
 * key leaves the caller's value in place, and a failure may leave the earlier keys already stored.
 */
#include "devhost/tool/serve/picture_request.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "devhost/tool/serve/request_guard.h"

namespace devhost {
namespace {

using Json = nlohmann::json;

bool ParseView(const std::string& word, View* view) {
  static const std::pair<const char*, View> kViews[] = {
      {"composite", View::kComposite}, {"highlight", View::kHighlight},
      {"shadow", View::kShadow},       {"side-by-side", View::kSideBySide},
      {"layer", View::kLayer},
  };
  for (const auto& [name, value] : kViews) {
    if (word == name) {
      *view = value;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParsePictureRequest(std::string_view body, PictureRequest* request,
                         std::string* why) {
  // Checked on the raw text, before a tree is built: dump() below recurses once per level.
  if (NestsDeeperThan(body, kDeepestJson)) {
    *why = "the request nests deeper than " + std::to_string(kDeepestJson) +
           " levels; the settings are a flat object";
    return false;
  }
  // With exceptions off, malformed text comes back as a discarded value.
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    *why = "the request is not a JSON object";
    return false;
  }
  if (json.contains("settings") &&
      !ParseSettingsJson(json["settings"].dump(), &request->settings, why)) {
    return false;
  }
  if (json.contains("view")) {
    // The type is tested first because get<std::string>() throws on a non-string such as 3;
    // matching is exact, so "Shadow" is refused.
    if (!json["view"].is_string() ||
        !ParseView(json["view"].get<std::string>(), &request->view)) {
      *why = "view: choose composite, highlight, shadow, side-by-side or layer";
      return false;
    }
  }
  if (json.contains("draft")) {
    if (!json["draft"].is_boolean()) {
      *why = "draft: give true or false";
      return false;
    }
    request->draft = json["draft"].get<bool>();
  }
  return true;
}

}  // namespace devhost
