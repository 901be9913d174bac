// The layer devhost serve draws from: the one named on its command line
// (or the demo layer), then each one the page uploads, one at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

struct Layer {
  std::string name;  // as the page's command line names it
  Image image;
  // The PNG file's bytes (the demo layer's encoding for the built-in one),
  // handed out as /api/layer.png.
  std::vector<unsigned char> png;
  uint64_t generation = 0;
  bool opaque = false;  // no pixel transparent: the page warns as render does
  // Copies made from the image for renders, by the draft's denominator (1:
  // full size) and whether the alpha was made from the luminance; made and
  // read only while the render session is held.
  std::map<std::pair<uint32_t, bool>, Image> derived;
};

class LayerStore {
 public:
  // The layer now; it stays whole while held, whatever is stored meanwhile.
  std::shared_ptr<Layer> Current() const;
  // Stores a new layer and returns it: the layer this call made, which an
  // answer must describe (another may be stored the moment after).
  std::shared_ptr<const Layer> Put(std::string name, Image image,
                                   std::vector<unsigned char> png);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Layer> current_;
  uint64_t generations_ = 0;
};

// The layer's name, size and generation, as /api/layer answers.
std::string LayerJson(const Layer& layer);

}  // namespace devhost
