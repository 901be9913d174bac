// What the page's WebAssembly module does: the plug-in's own render through
// devhost's host session (the same `main`, the same records), the composite
// and its views, and the PNG files read and written with libspng, all in
// memory. No files and no network: the page hands in the bytes and takes
// the pixels and the PNG files out (module_exports.cpp). Portable C++: the
// native tests build it too (tests/page/).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/effect/session.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/options/settings_json.h"

namespace devhost {

// A draft's layer is reduced until it has at most this many pixels, as a
// host reduces a layer for a draft.
constexpr uint64_t kDraftPixels = 300000;

// The reduction of a draft of a layer this size: 1/1, 1/2, ... 1/16.
uint32_t DraftDenominator(int32_t width, int32_t height);

// What the page shows.
enum class PageView {
  kComposite,   // the composite, as devhost composite writes it
  kHighlight,   // the highlight side over mid grey
  kShadow,      // the shadow side over mid grey
  kSideBySide,  // the captioned row, as devhost composite --side-by-side
  kLayer,       // the layer alone where it lies, over the background
  kRender,      // one render with the settings' own colour and side, as
                // devhost render writes it
};

// What the page asks for: the settings keyed by the options' names (as a
// settings file gives them), the view, and whether it is a draft.
struct PageRequest {
  SettingsOptionText settings;
  PageView view = PageView::kComposite;
  bool draft = false;
};

// {"settings": {...}, "view": "composite", "draft": false}. False with *why.
bool ParsePageRequest(const std::string& text, PageRequest* request,
                      std::string* why);

// A picture and where the layer lies in it.
struct PagePicture {
  Image image;
  int32_t layerX = 0;
  int32_t layerY = 0;
  Ratio reduced;   // a draft's reduction, 1/1 for a full render
  PngNotes notes;  // what the command line writes with it
};

class PageEngine {
 public:
  // The plug-in at `pluginPath` (in the module, linked in: any path); the
  // native tests load the library.
  explicit PageEngine(std::string pluginPath);
  ~PageEngine();
  PageEngine(const PageEngine&) = delete;
  PageEngine& operator=(const PageEngine&) = delete;

  // Global setup and parameter setup: kExitDone, or an exit code after its
  // report.
  int Open();
  // The declarations, as devhost info --json gives them.
  std::string InfoJson() const;

  // The layer from a PNG file's bytes, checked as the command line checks a
  // file (its header and chunks, the pixel limits, the output frame setup
  // asks for), then decoded by libspng. kExitDone, or an exit code after its
  // report; the layer shown before stays on failure.
  int LoadLayer(const std::string& name, std::vector<unsigned char> bytes);
  // The built-in demo layer.
  void UseDemoLayer(const std::string& name);
  const Image& Layer() const { return layer_; }
  const std::string& LayerName() const { return name_; }
  // True when no pixel of the layer is less than opaque.
  bool LayerOpaque() const { return opaque_; }

  // Draws what `request` asks for. kExitDone, or an exit code after its
  // report.
  int Draw(const PageRequest& request, PagePicture* picture);
  // The PNG file the command line writes for `request` (never a draft): the
  // composite, the side-by-side row, or one render. kExitDone, or an exit
  // code after its report.
  int Download(PageRequest request, std::vector<unsigned char>* file);
  // The settings as the PNG's "Settings" text gives them. False with *why.
  bool SettingsText(const PageRequest& request, std::string* text,
                    std::string* why) const;

 private:
  // The layer a render of these options starts from (its alpha from its
  // brightness when asked for), kept while the layer stays.
  const Image& SourceLayer(bool alphaFromLuminance);
  // The layer reduced to 1/denominator, kept while the layer stays.
  const Image& ReducedLayer(bool alphaFromLuminance, uint32_t denominator);
  void SetLayer(const std::string& name, Image image);

  EffectSession host_;
  bool open_ = false;
  std::string name_;
  Image layer_;
  bool opaque_ = false;
  Image luminance_;  // the layer with its alpha from its brightness
  // Reduced copies, by luminance and denominator.
  std::map<std::pair<bool, uint32_t>, Image> reduced_;
};

}  // namespace devhost
