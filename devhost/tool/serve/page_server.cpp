#include "devhost/tool/serve/page_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/effect/session.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/alpha_source.h"
#include "devhost/tool/image/blend.h"
#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/demo_layer.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/image/scale_layer.h"
#include "devhost/tool/image/sheet_tile.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/declarations_json.h"
#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/options/settings_json.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"
#include "devhost/tool/serve/page_files.h"

namespace devhost {
namespace {

using Json = nlohmann::json;
using httplib::Request;
using httplib::Response;

// The layer the pictures are drawn from.
struct Layer {
  std::string name;  // as the page's command line names it
  Image image;
  uint64_t generation = 0;
  bool opaque = false;  // no pixel transparent: the page warns as render does
  // Reduced copies for drafts, by denominator; made and read only while the
  // session is held.
  std::map<uint32_t, Image> drafts;
};

constexpr char kUploadTooLarge[] =
    "larger than 64 MB; devhost serve takes layers up to that size";

// A draft is reduced until it has at most this many pixels.
constexpr uint64_t kDraftPixels = 600000;

// The denominator of a draft of a layer this size (1: no reduction).
uint32_t DraftDenominator(const Image& layer) {
  uint32_t denominator = 1;
  while (denominator < 16 && uint64_t(layer.width) * uint64_t(layer.height) /
                                     (uint64_t(denominator) * denominator) >
                                 kDraftPixels) {
    denominator *= 2;
  }
  return denominator;
}

enum class View { kComposite, kHighlight, kShadow, kSideBySide, kLayer };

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

// What the page asks for.
struct PictureRequest {
  SettingsOptionText settings;
  View view = View::kComposite;
  bool draft = false;
};

bool ParsePictureRequest(const std::string& body, PictureRequest* request,
                         std::string* why) {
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

// A picture and where the layer lies in it.
struct Picture {
  Image image;
  int32_t layerX = 0;
  int32_t layerY = 0;
  Ratio reduced;            // the draft's reduction (1/1 for a full render)
  double milliseconds = 0;  // the two renders and the composition
  PngNotes notes;           // what devhost composite writes with it
};

// The image over mid grey, as the side-by-side row shows each side.
Image OverGrey(const Image& side) {
  Image tile = BackgroundImage(side.width, side.height,
                               Background{Background::kColor, kMidGrey});
  BlendOver(side, 0, 0, BlendMode::kNormal, 100, &tile);
  return tile;
}

// Keeps the reports made meanwhile on this thread; the first is the answer.
class Reports {
 public:
  Reports() : capture_(&lines_) {}
  std::string First() const {
    return lines_.empty() ? "devhost: the render failed" : lines_.front();
  }

 private:
  std::vector<std::string> lines_;
  ReportCapture capture_;
};

void Answer(Response& res, int status, const std::string& line) {
  res.status = status;
  res.set_content(line + "\n", "text/plain; charset=utf-8");
}

// An HTTP status for an exit code.
int StatusFor(int code) {
  return code == kExitUsage ? 422 : code == kExitPluginError ? 422 : 500;
}

// Counts the requests in a queue while they are in it; Full when the queue
// already holds `most`.
class QueueSlot {
 public:
  QueueSlot(std::atomic<int>& count, int most) : count_(count) {
    full_ = count_.fetch_add(1) >= most;
  }
  ~QueueSlot() { count_.fetch_sub(1); }
  bool Full() const { return full_; }

 private:
  std::atomic<int>& count_;
  bool full_;
};

// "%41" and "+" as a name in a header: decoded, then cut to its last part
// and to a length a line can show. It names the layer and is never opened.
std::string ShownName(const std::string& encoded) {
  std::string name;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const auto hex = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    if (encoded[i] == '%' && i + 2 < encoded.size() &&
        hex(encoded[i + 1]) >= 0 && hex(encoded[i + 2]) >= 0) {
      name += char(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
      i += 2;
    } else {
      name += encoded[i];
    }
  }
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) {
    name = name.substr(slash + 1);
  }
  name = Printable(name.substr(0, 200));
  return name.empty() ? "the dropped file" : name;
}

}  // namespace

struct PageServer::State {
  explicit State(std::string path) : host(std::move(path)) {}

  EffectSession host;
  httplib::Server server;
  int port = -1;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> serving{false};
  std::atomic<bool> served{false};

  std::mutex layerMutex;  // guards `layer` (the pointer)
  std::shared_ptr<Layer> layer;
  uint64_t generations = 0;

  // One render at a time: the session is the plug-in's one instance.
  std::mutex session;
  std::atomic<int> waiting{0};
  std::atomic<int> uploads{0};

  std::shared_ptr<Layer> CurrentLayer() {
    std::lock_guard<std::mutex> lock(layerMutex);
    return layer;
  }
  void SetLayer(std::string name, Image image) {
    auto next = std::make_shared<Layer>();
    next->name = std::move(name);
    next->image = std::move(image);
    next->opaque = !HasTransparency(next->image);
    std::lock_guard<std::mutex> lock(layerMutex);
    next->generation = ++generations;
    layer = std::move(next);
  }

  std::string LayerJson(const Layer& current) const {
    Json json;
    json["name"] = current.name;
    json["width"] = current.image.width;
    json["height"] = current.image.height;
    json["generation"] = current.generation;
    json["opaque"] = current.opaque;
    if (current.opaque) {
      json["warning"] = std::string(kOpaqueLayerWarning);
    }
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  bool Ours(const std::string& authority) const {
    // Built by appending (a chain of string temporaries draws a false
    // overlap warning from GCC 12 at -O3).
    std::string suffix = ":";
    suffix.append(std::to_string(port));
    std::string numeric = "127.0.0.1";
    numeric.append(suffix);
    std::string named = "localhost";
    named.append(suffix);
    return authority == numeric || authority == named;
  }

  // The request comes from this server's own page, or from no page.
  httplib::Server::HandlerResponse Check(const Request& req, Response& res) {
    const std::string addressed = req.get_header_value("Host");
    if (!Ours(addressed)) {
      Answer(res, 403,
             "devhost serve: refused: the request is addressed to \"" +
                 Printable(addressed.substr(0, 100)) +
                 "\", not to this server; open http://127.0.0.1:" +
                 std::to_string(port) + "/");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (origin.rfind("http://", 0) != 0 || !Ours(origin.substr(7))) {
        Answer(res, 403,
               "devhost serve: refused: a request from another site (" +
                   Printable(origin.substr(0, 100)) + ")");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (site == "cross-site" || site == "same-site") {
      Answer(res, 403, "devhost serve: refused: a request from another site");
      return httplib::Server::HandlerResponse::Handled;
    }
    // A body past its limit is refused before any of it is read.
    const unsigned long long length = std::strtoull(
        req.get_header_value("Content-Length").c_str(), nullptr, 10);
    if (req.path == "/api/layer" && length > kLargestUpload) {
      Answer(res, 413,
             "devhost: " + ShownName(req.get_header_value("X-File-Name")) +
                 ": " + kUploadTooLarge);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "POST" && req.path != "/api/layer" &&
        length > kLargestSettingsBody) {
      Answer(res, 413, "devhost serve: the request is too large");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // Draws what `request` asks for; the session must be held. kExitDone, or
  // an exit code after its report.
  int Draw(const PictureRequest& request, Layer& current, Picture* picture) {
    const auto start = std::chrono::steady_clock::now();
    ParsedEffectOptions parsed;
    std::string why;
    if (!ParseEffectOptions(request.settings.effect, &parsed, &why)) {
      ReportFailure("", why);
      return kExitUsage;
    }
    CompositeSettings composite;
    if (!ParseCompositeOptions(request.settings.composite, &composite, &why)) {
      ReportFailure("", why);
      return kExitUsage;
    }
    EffectSettings settings;
    if (!ApplyEffectOptions(host.Declared(), parsed, &settings, &why)) {
      ReportFailure("", why);
      return kExitUsage;
    }
    const Image* source = &current.image;
    Image scaled;
    if (parsed.scaled) {
      scaled = ScaleLayer(current.image, parsed.scale);
      source = &scaled;
    } else if (request.draft && settings.downsampleX.numerator == 1 &&
               settings.downsampleX.denominator == 1 &&
               settings.downsampleY.numerator == 1 &&
               settings.downsampleY.denominator == 1) {
      const uint32_t denominator = DraftDenominator(current.image);
      if (denominator > 1) {
        const Ratio ratio{1, denominator};
        Image& draft = current.drafts[denominator];
        if (draft.width == 0) {
          draft = ScaleLayer(current.image, ratio);
        }
        source = &draft;
        settings.downsampleX = ratio;
        settings.downsampleY = ratio;
        picture->reduced = ratio;
      }
    }
    if (const int code = host.CheckFrame(source->width, source->height,
                                         settings, current.name);
        code != kExitDone) {
      return code;
    }
    CompositeParts parts;
    if (const int code = RenderComposite(host, *source, settings, composite,
                                         current.name, &parts);
        code != kExitDone) {
      return code;
    }
    picture->layerX = parts.layerX;
    picture->layerY = parts.layerY;
    switch (request.view) {
      case View::kHighlight:
        picture->image = OverGrey(parts.highlight);
        break;
      case View::kShadow:
        picture->image = OverGrey(parts.shadow);
        break;
      case View::kSideBySide: {
        // The captioned row, as composite --side-by-side writes it.
        SheetLayout row;
        const TileFrame frame{parts.composite.width, parts.composite.height,
                              parts.layerX, parts.layerY};
        if (!PlanSideBySide(
                frame, PictureLimits{kLargestLayerSide, kLargestLayerPixels},
                &row, &why) ||
            !SideBySide(*source, parts, composite, row, &picture->image,
                        &why)) {
          ReportFailure(current.name, "a side-by-side row of " + why);
          return kExitUsage;
        }
        break;
      }
      case View::kLayer:
        picture->image =
            BackgroundImage(parts.composite.width, parts.composite.height,
                            composite.background);
        BlendOver(*source, parts.layerX, parts.layerY, BlendMode::kNormal, 100,
                  &picture->image);
        break;
      case View::kComposite:
        picture->image = std::move(parts.composite);
        break;
    }
    picture->notes = NotesFor(parts.layerX, parts.layerY,
                              SettingsText(host.Declared(), settings, false) +
                                  " " + CompositeText(composite));
    if (request.view == View::kSideBySide) {
      picture->notes.texts.emplace_back(
          "Tiles", "layer | highlight | shadow | composite, each " +
                       SizeText(parts.shadow) + ", " +
                       std::to_string(kTileGap) + " pixels apart");
    }
    picture->milliseconds = std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start)
                                .count();
    return kExitDone;
  }

  // A picture for `body`, or an answer saying why not. The session is held
  // only while it is drawn: the answer is sent after.
  bool Prepare(const Request& req, Response& res, bool forDownload,
               Picture* picture) {
    PictureRequest request;
    std::string why;
    if (!ParsePictureRequest(req.body, &request, &why)) {
      Answer(res, 400, "devhost serve: " + why);
      return false;
    }
    if (forDownload) {
      request.draft = false;
      if (request.view != View::kSideBySide) {
        request.view = View::kComposite;
      }
    }
    QueueSlot slot(waiting, kMostWaitingRenders + 1);
    if (slot.Full()) {
      Answer(res, 503, "devhost serve: busy: too many renders waiting");
      return false;
    }
    const std::shared_ptr<Layer> current = CurrentLayer();
    Reports reports;
    int code = kExitDone;
    try {
      std::lock_guard<std::mutex> lock(session);
      code = Draw(request, *current, picture);
    } catch (const std::bad_alloc&) {
      ReportFailure(current->name, "not enough memory to render this layer");
      code = kExitUsage;
    }
    if (code != kExitDone) {
      Answer(res, code == kExitUsage ? 422 : StatusFor(code), reports.First());
      return false;
    }
    res.set_header("X-Layer-Generation", std::to_string(current->generation));
    return true;
  }

  void Render(const Request& req, Response& res) {
    Picture picture;
    if (!Prepare(req, res, false, &picture)) {
      return;
    }
    const Image& image = picture.image;
    std::string bytes;
    try {
      bytes.resize(image.pixels.size() * 4);
    } catch (const std::bad_alloc&) {
      Answer(res, 507, "devhost: not enough memory to send the picture");
      return;
    }
    char* out = bytes.data();
    for (const Pixel8& pixel : image.pixels) {
      out[0] = char(pixel.red);
      out[1] = char(pixel.green);
      out[2] = char(pixel.blue);
      out[3] = char(pixel.alpha);
      out += 4;
    }
    res.set_header("X-Width", std::to_string(image.width));
    res.set_header("X-Height", std::to_string(image.height));
    res.set_header("X-Layer-X", std::to_string(picture.layerX));
    res.set_header("X-Layer-Y", std::to_string(picture.layerY));
    res.set_header("X-Reduced",
                   std::to_string(picture.reduced.numerator) + "/" +
                       std::to_string(picture.reduced.denominator));
    res.set_header("X-Render-Milliseconds",
                   std::to_string(picture.milliseconds));
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(bytes), "application/octet-stream");
  }

  void Download(const Request& req, Response& res) {
    Picture picture;
    if (!Prepare(req, res, true, &picture)) {
      return;
    }
    std::string why;
    std::vector<unsigned char> file;
    try {
      file = EncodeForWriting(picture.image, picture.notes, &why);
    } catch (const std::bad_alloc&) {
      why = "not enough memory to encode the picture";
    }
    if (file.empty()) {
      Answer(res, 507, "devhost: " + why);
      return;
    }
    res.set_header("Content-Disposition", "attachment; filename=\"bevel.png\"");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(file.begin(), file.end()), "image/png");
  }

  void Upload(const Request& req, Response& res,
              const httplib::ContentReader& reader) {
    const std::string name = ShownName(req.get_header_value("X-File-Name"));
    QueueSlot slot(uploads, 2);
    if (slot.Full()) {
      Answer(res, 503, "devhost serve: busy: another layer is being read");
      return;
    }
    std::vector<unsigned char> bytes;
    bool tooLarge = false;
    try {
      reader([&](const char* data, size_t size) {
        if (bytes.size() + size > kLargestUpload) {
          tooLarge = true;
          return false;
        }
        bytes.insert(bytes.end(), data, data + size);
        return true;
      });
    } catch (const std::bad_alloc&) {
      Answer(res, 507, "devhost: " + name + ": not enough memory to read it");
      return;
    }
    if (tooLarge) {
      Answer(res, 413, "devhost: " + name + ": " + kUploadTooLarge);
      return;
    }
    Reports reports;
    int code = kExitUsage;
    try {
      code = ReadLayer(name, std::move(bytes));
    } catch (const std::bad_alloc&) {
      ReportFailure(name, "not enough memory to read this layer");
      code = kExitUsage;
    }
    if (code != kExitDone) {
      Answer(res, StatusFor(code), reports.First());
      return;
    }
    res.set_content(LayerJson(*CurrentLayer()), "application/json");
  }

  // The layer from a PNG file's bytes, checked as the command line checks a
  // file: its header and chunks first, the pixel limits, the output frame
  // setup asks for, then decoded.
  int ReadLayer(const std::string& name, std::vector<unsigned char> bytes) {
    PngSource source;
    std::string why;
    if (!OpenPngBytes(std::move(bytes), kLargestLayerPixels, &source, &why)) {
      ReportFailure(name, why);
      return kExitUsage;
    }
    {
      std::lock_guard<std::mutex> lock(session);
      EffectSettings defaults;
      if (!ApplyEffectOptions(host.Declared(), ParsedEffectOptions{}, &defaults,
                              &why)) {
        ReportFailure("", why);
        return kExitUsage;
      }
      if (const int code = host.CheckFrame(
              int32_t(source.width), int32_t(source.height), defaults, name);
          code != kExitDone) {
        return code;
      }
    }
    Image image;
    const bool decoded = DecodePng(source, &image, &why);
    source = PngSource{};
    if (!decoded) {
      ReportFailure(name, why);
      return kExitUsage;
    }
    SetLayer(name, std::move(image));
    return kExitDone;
  }

  void Routes() {
    server.set_pre_routing_handler(
        [this](const Request& req, Response& res) { return Check(req, res); });
    for (size_t i = 0; i < kPageFileCount; ++i) {
      const PageFile& file = kPageFiles[i];
      // The page is one file with the effect's module in it (make page).
      std::string path = "/";
      if (std::string_view(file.name) != "bevel.html") {
        path.append(file.name);
      }
      server.Get(path, [&file](const Request&, Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(reinterpret_cast<const char*>(file.bytes), file.size,
                        file.type);
      });
    }
    server.Get("/api/info", [this](const Request&, Response& res) {
      res.set_content(DeclarationsJson(host.Declared()), "application/json");
    });
    server.Get("/api/layer", [this](const Request&, Response& res) {
      res.set_content(LayerJson(*CurrentLayer()), "application/json");
    });
    // The layer as a PNG file, for the page's module to read; its name in
    // X-Layer-Name, percent-encoded.
    server.Get("/api/layer.png", [this](const Request&, Response& res) {
      const std::shared_ptr<Layer> current = CurrentLayer();
      std::string why;
      std::vector<unsigned char> file;
      try {
        file = EncodeForWriting(current->image, PngNotes{}, &why);
      } catch (const std::bad_alloc&) {
        why = "not enough memory to encode the layer";
      }
      if (file.empty()) {
        Answer(res, 507, "devhost: " + why);
        return;
      }
      std::string name;
      for (const unsigned char c : current->name) {
        static const char kHex[] = "0123456789ABCDEF";
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
          name += char(c);
        } else {
          name += '%';
          name += kHex[c >> 4];
          name += kHex[c & 15];
        }
      }
      res.set_header("X-Layer-Name", name);
      res.set_header("Cache-Control", "no-store");
      res.set_content(std::string(file.begin(), file.end()), "image/png");
    });
    server.Post("/api/layer", [this](const Request& req, Response& res,
                                     const httplib::ContentReader& reader) {
      Upload(req, res, reader);
    });
    server.Post("/api/render", [this](const Request& req, Response& res) {
      Render(req, res);
    });
    server.Post("/api/download", [this](const Request& req, Response& res) {
      Download(req, res);
    });
    server.set_error_handler([](const Request&, Response& res) {
      if (res.body.empty()) {
        Answer(res, res.status,
               "devhost serve: " + std::to_string(res.status) +
                   (res.status == 404   ? " no such page"
                    : res.status == 413 ? " the request is too large"
                                        : " the request was refused"));
      }
    });
    server.set_exception_handler(
        [](const Request&, Response& res, std::exception_ptr error) {
          std::string what = "an unexpected failure";
          try {
            std::rethrow_exception(error);
          } catch (const std::bad_alloc&) {
            what = "not enough memory";
          } catch (const std::exception& e) {
            what = e.what();
          } catch (...) {
          }
          Answer(res, 500, "devhost serve: " + what);
        });
  }
};

PageServer::PageServer(std::string pluginPath)
    : state_(std::make_unique<State>(std::move(pluginPath))) {}

PageServer::~PageServer() {
  Stop();
  Close();
}

int PageServer::Open() {
  if (const int code = state_->host.Open(); code != kExitDone) {
    return code;
  }
  return state_->host.DeclareParams(true);
}

int PageServer::UseLayerFile(const std::string& path) {
  PngSource source;
  std::string why;
  if (!OpenPng(path, &source, &why)) {
    ReportFailure(path.empty() ? "\"\"" : path, why);
    return kExitUsage;
  }
  try {
    return state_->ReadLayer(path, std::move(source.chunks));
  } catch (const std::bad_alloc&) {
    ReportFailure(path, "not enough memory to read this layer");
    return kExitUsage;
  }
}

void PageServer::UseDemoLayer(const std::string& shownAs) {
  state_->SetLayer(shownAs, MakeDemoLayer());
}

int PageServer::Bind(int port) {
  State& s = *state_;
  // A write to a page that has gone is an error to the writer, not a signal
  // that ends devhost.
  std::signal(SIGPIPE, SIG_IGN);
  // The address alone is reused, never the port by a second server.
  s.server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  s.server.new_task_queue = [] { return new httplib::ThreadPool(8); };
  s.server.set_payload_max_length(kLargestUpload);
  s.server.set_read_timeout(5);
  s.server.set_write_timeout(5);
  s.server.set_keep_alive_timeout(2);
  s.server.set_keep_alive_max_count(100);
  s.Routes();
  const int bound = port == 0 ? s.server.bind_to_any_port("127.0.0.1")
                    : s.server.bind_to_port("127.0.0.1", port) ? port
                                                               : -1;
  if (bound <= 0) {
    ReportFailure("127.0.0.1:" + std::to_string(port),
                  "cannot listen there (is another server on that port?); "
                  "give another with --port N, or --port 0 for any free one");
    return -1;
  }
  s.port = bound;
  return bound;
}

void PageServer::Serve() {
  state_->serving = true;
  if (!state_->stopRequested) {
    state_->server.listen_after_bind();
  }
  state_->served = true;
}

void PageServer::Stop() {
  // Serve may be about to listen: stopped again until it has returned.
  state_->stopRequested = true;
  while (state_->serving && !state_->served) {
    state_->server.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int PageServer::Close() { return state_->host.Close(); }

}  // namespace devhost
