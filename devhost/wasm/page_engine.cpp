/*
 * Holds the current layer and draws it through one host session. Open comes first, then SetLayer,
 * reached through LoadLayer or UseDemoLayer, installs the pixels that Draw reads. Draw turns a
 * parsed request into effect and composite settings, picks the stored layer or a copy made from
 * it, and returns either the bare render or a composed view; Download encodes what Draw gives. The
 * luminance and reduced copies are built on first use and dropped when the layer changes.
 */
#include "devhost/wasm/page_engine.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "devhost/tool/effect/composite_views.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/alpha_source.h"
#include "devhost/tool/image/blend.h"
#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/demo_layer.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/image/scale_layer.h"
#include "devhost/tool/image/sheet_tile.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/declarations_json.h"
#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

using Json = nlohmann::json;

// The match is exact, case included, and an unknown word leaves *view as it was.
bool ParseView(const std::string& word, PageView* view) {
  static const std::pair<const char*, PageView> kViews[] = {
      {"composite", PageView::kComposite},
      {"highlight", PageView::kHighlight},
      {"shadow", PageView::kShadow},
      {"side-by-side", PageView::kSideBySide},
      {"layer", PageView::kLayer},
      {"render", PageView::kRender},
  };
  for (const auto& [name, value] : kViews) {
    if (word == name) {
      *view = value;
      return true;
    }
  }
  return false;
}

// The composite's view of a page's view (kRender never reaches it).
CompositeView ViewOf(PageView view) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when PageView grows.
  switch (view) {
    case PageView::kHighlight:
      return CompositeView::kHighlight;
    case PageView::kShadow:
      return CompositeView::kShadow;
    case PageView::kSideBySide:
      return CompositeView::kSideBySide;
    case PageView::kLayer:
      return CompositeView::kLayer;
    case PageView::kComposite:
    case PageView::kRender:
      break;
  }
  return CompositeView::kComposite;
}

bool Unreduced(const EffectSettings& settings) {
  return settings.downsampleX.numerator == 1 &&
         settings.downsampleX.denominator == 1 &&
         settings.downsampleY.numerator == 1 &&
         settings.downsampleY.denominator == 1;
}

}  // namespace

uint32_t DraftDenominator(int32_t width, int32_t height) {
  uint32_t denominator = 1;
  // Both sides shrink by the denominator, so the pixel count is divided by its square: 1, 4, 16,
  // 64, 256. The loop ends at 16 even if the layer is still above kDraftPixels.
  while (denominator < 16 && uint64_t(width) * uint64_t(height) /
                                     (uint64_t(denominator) * denominator) >
                                 kDraftPixels) {
    denominator *= 2;
  }
  return denominator;
}

bool ParsePageRequest(const std::string& text, PageRequest* request,
                      std::string* why) {
  // The false turns exceptions off: a syntax error gives a discarded value instead. Top-level keys
  // other than settings, view and draft are ignored, and an absent key leaves its field of
  // *request as it was. After a false return *request may be partly filled.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    *why = "the request is not a JSON object";
    return false;
  }
  // json is const, and operator[] on a const object needs a key that exists, hence contains before
  // each lookup.
  if (json.contains("settings")) {
    const Json& settings = json["settings"];
    // The settings are flat: a value that is an object or an array is
    // refused before anything walks it.
    if (!settings.is_object()) {
      *why = "settings: give an object of option names and values";
      return false;
    }
    for (const auto& [key, value] : settings.items()) {
      if (value.is_structured()) {
        *why = key + ": give a number, a word or true or false";
        return false;
      }
    }
    if (!ParseSettingsJson(settings.dump(), &request->settings, why)) {
      return false;
    }
  }
  if (json.contains("view")) {
    // The || keeps get from running on a value that is not a string, where it would throw.
    if (!json["view"].is_string() ||
        !ParseView(json["view"].get<std::string>(), &request->view)) {
      *why =
          "view: choose composite, highlight, shadow, side-by-side, layer or "
          "render";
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

PageEngine::PageEngine(std::string pluginPath) : host_(std::move(pluginPath)) {}

PageEngine::~PageEngine() {
  if (open_) {
    host_.Close();
  }
}

int PageEngine::Open() {
  // As a host hands out memory: as it is. The plug-in zeroes what it needs
  // zeroed (the byte table against the native devhost, which fills new
  // memory with a pattern, would show it if it did not).
  FillFreshHandleMemory(false);
  if (const int code = host_.Open(); code != kExitDone) {
    return code;
  }
  // Set before DeclareParams, so the destructor closes the host even when declaring fails.
  open_ = true;
  return host_.DeclareParams(true);
}

std::string PageEngine::InfoJson() const {
  return DeclarationsJson(host_.Declared());
}

void PageEngine::SetLayer(const std::string& name, Image image) {
  name_ = name;
  layer_ = std::move(image);
  // Reads layer_, because image has been moved from by now.
  opaque_ = !HasTransparency(layer_);
  // The kept copies come from the old pixels; if they stayed, a luminance or draft picture would
  // still show the previous layer.
  luminance_ = Image{};
  reduced_.clear();
}

// SetLayer comes last, so a failure in an earlier step leaves the current layer and its copies in
// place.
int PageEngine::LoadLayer(const std::string& name,
                          std::vector<unsigned char> bytes) {
  PngSource source;
  std::string why;
  if (!OpenPngBytes(std::move(bytes), kLargestLayerPixels, &source, &why)) {
    ReportFailure(name, why);
    return kExitUsage;
  }
  EffectSettings defaults;
  if (!ApplyEffectOptions(host_.Declared(), ParsedEffectOptions{}, &defaults,
                          &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  // The size is known once the PNG is opened, so a frame the host refuses is turned away before
  // its pixels are decoded. The check uses default settings, as no request is at hand here.
  if (const int code = host_.CheckFrame(int32_t(source.width),
                                        int32_t(source.height), defaults, name);
      code != kExitDone) {
    return code;
  }
  Image image;
  const bool decoded = DecodePng(source, &image, &why);
  // The source is not needed after decoding, so it is cleared before the layer is replaced,
  // whether decoding worked or not.
  source = PngSource{};
  if (!decoded) {
    ReportFailure(name, why);
    return kExitUsage;
  }
  SetLayer(name, std::move(image));
  return kExitDone;
}

void PageEngine::UseDemoLayer(const std::string& name) {
  SetLayer(name, MakeDemoLayer());
}

const Image& PageEngine::SourceLayer(bool alphaFromLuminance) {
  if (!alphaFromLuminance) {
    return layer_;
  }
  // Width 0 means not built since the last SetLayer. The returned reference points into the
  // engine, so it must not be used after the layer changes.
  if (luminance_.width == 0) {
    luminance_ = layer_;
    AlphaFromLuminance(&luminance_);
  }
  return luminance_;
}

const Image& PageEngine::ReducedLayer(bool alphaFromLuminance,
                                      uint32_t denominator) {
  // Both values are in the key because the alpha is made before scaling: {false, 4} and {true, 4}
  // are separate copies. Width 0 marks an entry this lookup has just created.
  Image& reduced = reduced_[{alphaFromLuminance, denominator}];
  if (reduced.width == 0) {
    reduced =
        ScaleLayer(SourceLayer(alphaFromLuminance), Ratio{1, denominator});
  }
  return reduced;
}

int PageEngine::Draw(const PageRequest& request, PagePicture* picture) {
  ParsedEffectOptions parsed;
  std::string why;
  if (!ParseEffectOptions(request.settings.effect, &parsed, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  CompositeSettings composite;
  // Parsed for kRender too, although that view does not use them, so a bad composite option fails
  // there as well.
  if (!ParseCompositeOptions(request.settings.composite, &composite, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  EffectSettings settings;
  if (!ApplyEffectOptions(host_.Declared(), parsed, &settings, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  // As the command line takes the layer: its alpha from its brightness
  // first, then reduced by --scale (or for a draft).
  const Image* source = &SourceLayer(parsed.alphaFromLuminance);
  Image scaled;
  if (parsed.scaled) {
    scaled = ScaleLayer(*source, parsed.scale);
    source = &scaled;
  } else if (request.draft && Unreduced(settings)) {
    // Reached only without a scale of the request's own and with both downsample ratios at 1/1, so
    // a draft reduction is never put on top of another.
    const uint32_t denominator = DraftDenominator(layer_.width, layer_.height);
    if (denominator > 1) {
      const Ratio ratio{1, denominator};
      source = &ReducedLayer(parsed.alphaFromLuminance, denominator);
      settings.downsampleX = ratio;
      settings.downsampleY = ratio;
      picture->reduced = ratio;
    }
  }
  if (const int code =
          host_.CheckFrame(source->width, source->height, settings, name_);
      code != kExitDone) {
    return code;
  }
  if (request.view == PageView::kRender) {
    RenderResult result;
    // source may point at layer_ or a kept copy, and the pixels are moved into the request, so a
    // copy is given away and the original stays for the next draw.
    Image layer = *source;
    const int code =
        host_.Render(RequestFor(std::move(layer), settings), name_, &result);
    if (code != kExitDone) {
      return code;
    }
    picture->image = std::move(result.output);
    picture->layerX = result.frameOriginX;
    picture->layerY = result.frameOriginY;
    // The devhost:: is needed, since inside the class the plain name finds the member
    // SettingsText.
    picture->notes =
        NotesFor(result.frameOriginX, result.frameOriginY,
                 devhost::SettingsText(host_.Declared(), settings, true),
                 host_.PluginVersion());
    return kExitDone;
  }
  CompositeParts parts;
  if (const int code =
          RenderComposite(host_, *source, settings, composite, name_, &parts);
      code != kExitDone) {
    return code;
  }
  picture->layerX = parts.layerX;
  picture->layerY = parts.layerY;
  return ComposeView(host_, *source, settings, composite, ViewOf(request.view),
                     name_, &parts, &picture->image, &picture->notes);
}

// Takes the request by value because it changes it: the draft reduction is turned off, and
// highlight, shadow and layer become the composite, while side-by-side and render stay as asked.
// *file is not touched when Draw fails.
int PageEngine::Download(PageRequest request,
                         std::vector<unsigned char>* file) {
  request.draft = false;
  if (request.view != PageView::kSideBySide &&
      request.view != PageView::kRender) {
    request.view = PageView::kComposite;
  }
  PagePicture picture;
  if (const int code = Draw(request, &picture); code != kExitDone) {
    return code;
  }
  std::string why;
  *file = EncodeForWriting(picture.image, picture.notes, &why);
  // An empty file is how a failed encoding shows, with the reason in why.
  if (file->empty()) {
    ReportFailure(name_, why);
    return kExitUsage;
  }
  return kExitDone;
}

bool PageEngine::SettingsText(const PageRequest& request, std::string* text,
                              std::string* why) const {
  ParsedEffectOptions parsed;
  CompositeSettings composite;
  EffectSettings settings;
  // The chain stops at the first failure, so why is about that step and *text is left alone. No
  // pixels are read, so this works without a render.
  if (!ParseEffectOptions(request.settings.effect, &parsed, why) ||
      !ParseCompositeOptions(request.settings.composite, &composite, why) ||
      !ApplyEffectOptions(host_.Declared(), parsed, &settings, why)) {
    return false;
  }
  // A render is described by its effect settings alone; other views add the composite options
  // after a space.
  const bool render = request.view == PageView::kRender;
  *text = devhost::SettingsText(host_.Declared(), settings, render);
  if (!render) {
    *text += " " + CompositeText(composite);
  }
  return true;
}

}  // namespace devhost
