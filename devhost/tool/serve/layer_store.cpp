/*
 * Keeps one current layer behind a mutex. Put builds a whole new Layer and swaps the pointer, so a
 * reader holding the old one from Current keeps it intact.
 */
#include "devhost/tool/serve/layer_store.h"

#include <nlohmann/json.hpp>

#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/image/alpha_source.h"

namespace devhost {

// Null until the first Put.
std::shared_ptr<Layer> LayerStore::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

std::shared_ptr<const Layer> LayerStore::Put(std::string name, Image image,
                                             std::vector<unsigned char> png) {
  auto next = std::make_shared<Layer>();
  next->name = std::move(name);
  next->image = std::move(image);
  next->png = std::move(png);
  next->opaque = !HasTransparency(next->image);
  // Locked only after the pixel scan; numbering and swap share the lock, so a later generation is
  // never replaced by an earlier one.
  std::lock_guard<std::mutex> lock(mutex_);
  next->generation = ++generations_;
  current_ = next;
  return next;
}

std::string LayerJson(const Layer& layer) {
  nlohmann::json json;
  json["name"] = layer.name;
  json["width"] = layer.image.width;
  json["height"] = layer.image.height;
  json["generation"] = layer.generation;
  json["opaque"] = layer.opaque;
  if (layer.opaque) {
    json["warning"] = std::string(kOpaqueLayerWarning);
  }
  // A name that isn't valid UTF-8 would make a plain dump() throw.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace devhost
