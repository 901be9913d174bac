#include "devhost/tool/serve/page_server.h"

#include <cctype>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devhost/tool/effect/session.h"
#include "devhost/tool/image/demo_layer.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/options/declarations_json.h"
#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"
#include "devhost/tool/serve/http_server.h"
#include "devhost/tool/serve/layer_store.h"
#include "devhost/tool/serve/page_files.h"
#include "devhost/tool/serve/pictures.h"
#include "devhost/tool/serve/request_guard.h"

namespace devhost {
namespace {

// The 64 MB is only wording; the limit enforced is kLargestUpload, so the two have to change
// together.
constexpr char kUploadTooLarge[] =
    "larger than 64 MB; devhost serve takes layers up to that size";

// The lanes of work, answered on the server's workers.
enum Lane : int { kRenderLane, kUploadLane };

// Keeps the reports made meanwhile on this thread; the first is the answer.
class Reports {
 public:
  Reports() : capture_(&lines_) {}
  std::string First() const {
    return lines_.empty() ? "devhost serve: the request failed"
                          : lines_.front();
  }

 private:
  std::vector<std::string> lines_;
  ReportCapture capture_;
};

// The status of a command's exit code: the client's input is refused as
// unprocessable; the plug-in's failure or fault is the server's, not the
// client's.
int StatusFor(int code) { return code == kExitUsage ? 422 : 500; }

// The one wrapper round the answers that run the plug-in or read a file:
// `work` answers through *answer and returns an exit code; a failure's
// first report becomes the answer, with the status of its code, and
// running out of memory is answered as such, naming `subject`.
HttpAnswer Answered(const std::string& subject,
                    const std::function<int(HttpAnswer*)>& work) {
  Reports reports;
  HttpAnswer answer;
  int code = kExitUsage;
  try {
    code = work(&answer);
  } catch (const std::bad_alloc&) {
    return LineAnswer(507,
                      "devhost: " + (subject.empty() ? "" : subject + ": ") +
                          "not enough memory for this layer");
  }
  if (code != kExitDone) {
    return LineAnswer(StatusFor(code), reports.First());
  }
  return answer;
}

// "%41" and "+" as a name in a header: decoded, then cut to its last part
// (after a '/' or a '\', whichever system the name comes from) and to a
// length a line can show. It names the layer and is never opened.
std::string ShownName(const std::string& encoded) {
  std::string name;
  for (size_t i = 0; i < encoded.size(); ++i) {
    // The value of a hex digit, or -1 for any other character.
    const auto hex = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    // Both digits must be present and valid, otherwise the percent sign is kept as it stands:
    // "%41" becomes 4 * 16 + 1 = 65, the letter A, while "50%" is unchanged.
    if (encoded[i] == '%' && i + 2 < encoded.size() &&
        hex(encoded[i + 1]) >= 0 && hex(encoded[i + 2]) >= 0) {
      name += char(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
      i += 2;
    } else {
      name += encoded[i];
    }
  }
  // Cut after decoding, so that an encoded separator (%2F or %5C) counts too. Both slashes are
  // separators, whatever system the name came from.
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) {
    name = name.substr(slash + 1);
  }
  name = Printable(name.substr(0, 200));
  return name.empty() ? "the dropped file" : name;
}

HttpRoute Route(std::string method, std::string path, AnswerFn answer) {
  HttpRoute route;
  route.method = std::move(method);
  route.path = std::move(path);
  route.answer = std::move(answer);
  return route;
}

// A name as a header may carry it: letters, digits and -_.~ as they are,
// every other byte as %XX.
std::string PercentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += char(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

HttpAnswer Content(std::string type, std::string body) {
  HttpAnswer answer;
  answer.type = std::move(type);
  answer.body = std::move(body);
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

}  // namespace

struct PageServer::State {
  State(std::string path, HttpLimits limitsIn)
      : host(std::move(path)), limits(limitsIn) {}

  EffectSession host;
  HttpLimits limits;
  LayerStore layers;
  // One render at a time: the session is the plug-in's one instance.
  std::mutex session;
  std::unique_ptr<HttpServer> server;
  int port = -1;

  // The layer from a PNG file's bytes, checked as the command line checks
  // a file: its header and chunks first, the pixel limits, the output frame
  // setup asks for, then decoded. kExitDone with the stored layer in
  // *stored, or an exit code after its report.
  int ReadLayer(const std::string& name, std::vector<unsigned char> bytes,
                std::shared_ptr<const Layer>* stored) {
    std::vector<unsigned char> file = bytes;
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
    *stored = layers.Put(name, std::move(image), std::move(file));
    return kExitDone;
  }

  // The picture asked for, drawn while the session is held.
  int Prepare(PictureRequest asked, bool forDownload, Picture* picture,
              uint64_t* generation) {
    if (forDownload) {
      // The file is the command's: never a draft, and a side alone is
      // written as the composite.
      asked.draft = false;
      if (asked.view != View::kSideBySide) {
        asked.view = View::kComposite;
      }
    }
    const std::shared_ptr<Layer> current = layers.Current();
    *generation = current->generation;
    std::lock_guard<std::mutex> lock(session);
    return DrawPicture(host, asked, *current, picture);
  }

  HttpAnswer Render(const HttpRequest& request) {
    PictureRequest asked;
    std::string why;
    if (!ParsePictureRequest(request.body, &asked, &why)) {
      return LineAnswer(400, "devhost serve: " + why);
    }
    return Answered("", [&](HttpAnswer* answer) {
      Picture picture;
      uint64_t generation = 0;
      if (const int code = Prepare(asked, false, &picture, &generation);
          code != kExitDone) {
        return code;
      }
      const Image& image = picture.image;
      std::string bytes(image.pixels.size() * 4, '\0');
      char* out = bytes.data();
      for (const Pixel8& pixel : image.pixels) {
        out[0] = char(pixel.red);
        out[1] = char(pixel.green);
        out[2] = char(pixel.blue);
        out[3] = char(pixel.alpha);
        out += 4;
      }
      *answer = Content("application/octet-stream", std::move(bytes));
      answer->headers.insert(
          answer->headers.end(),
          {{"X-Width", std::to_string(image.width)},
           {"X-Height", std::to_string(image.height)},
           {"X-Layer-X", std::to_string(picture.layerX)},
           {"X-Layer-Y", std::to_string(picture.layerY)},
           {"X-Reduced", std::to_string(picture.reduced.numerator) + "/" +
                             std::to_string(picture.reduced.denominator)},
           {"X-Render-Milliseconds", std::to_string(picture.milliseconds)},
           {"X-Layer-Generation", std::to_string(generation)}});
      return int(kExitDone);
    });
  }

  HttpAnswer Download(const HttpRequest& request) {
    PictureRequest asked;
    std::string why;
    if (!ParsePictureRequest(request.body, &asked, &why)) {
      return LineAnswer(400, "devhost serve: " + why);
    }
    return Answered("", [&](HttpAnswer* answer) {
      Picture picture;
      uint64_t generation = 0;
      if (const int code = Prepare(asked, true, &picture, &generation);
          code != kExitDone) {
        return code;
      }
      std::string failure;
      const std::vector<unsigned char> file =
          EncodeForWriting(picture.image, picture.notes, &failure);
      if (file.empty()) {
        ReportFailure("", failure);
        return int(kExitUsage);
      }
      *answer = Content("image/png", std::string(file.begin(), file.end()));
      answer->headers.emplace_back("Content-Disposition",
                                   "attachment; filename=\"bevel.png\"");
      answer->headers.emplace_back("X-Layer-Generation",
                                   std::to_string(generation));
      return int(kExitDone);
    });
  }

  HttpAnswer Upload(const HttpRequest& request) {
    const std::string name = ShownName(request.Header("X-File-Name"));
    return Answered(name, [&](HttpAnswer* answer) {
      std::shared_ptr<const Layer> stored;
      const int code = ReadLayer(
          name,
          std::vector<unsigned char>(request.body.begin(), request.body.end()),
          &stored);
      if (code == kExitDone) {
        *answer = Content("application/json", LayerJson(*stored));
      }
      return code;
    });
  }

  // The table of routes: the page's files, what it asks about, and the
  // work that draws.
  std::vector<HttpRoute> Routes() {
    std::vector<HttpRoute> routes;
    for (size_t i = 0; i < kPageFileCount; ++i) {
      const PageFile& file = kPageFiles[i];
      // The page is one file with the effect's module in it (make page).
      HttpRoute route = Route("GET", "/", nullptr);
      if (std::string_view(file.name) != "bevel.html") {
        route.path.append(file.name);
      }
      route.answer = [&file](const HttpRequest&) {
        return Content(
            file.type,
            std::string(reinterpret_cast<const char*>(file.bytes), file.size));
      };
      routes.push_back(std::move(route));
    }
    const auto get = [&](const char* path, AnswerFn answer) {
      routes.push_back(Route("GET", path, std::move(answer)));
    };
    get("/api/info", [this](const HttpRequest&) {
      return Content("application/json", DeclarationsJson(host.Declared()));
    });
    get("/api/layer", [this](const HttpRequest&) {
      return Content("application/json", LayerJson(*layers.Current()));
    });
    // The layer's file, for the page's module to read; its name in
    // X-Layer-Name, percent-encoded.
    get("/api/layer.png", [this](const HttpRequest&) {
      const std::shared_ptr<Layer> current = layers.Current();
      HttpAnswer answer = Content(
          "image/png", std::string(current->png.begin(), current->png.end()));
      answer.headers.emplace_back("X-Layer-Name", PercentEncoded(current->name));
      answer.headers.emplace_back("Cache-Control", "no-store");
      return answer;
    });
    // The server's render path: the upload and the drawing routes, with
    // their two lanes. A page that draws in the browser needs none of them;
    // they go together, from here to the end of the table.
    HttpRoute upload =
        Route("POST", "/api/layer",
              [this](const HttpRequest& r) { return Upload(r); });
    upload.largestBody = kLargestUpload;
    upload.lane = kUploadLane;
    upload.laneBeforeBody = true;
    upload.tooLarge = [](const HttpRequest& r) {
      return LineAnswer(413, "devhost: " + ShownName(r.Header("X-File-Name")) +
                                 ": " + kUploadTooLarge);
    };
    routes.push_back(std::move(upload));
    // The drawing routes, whose settings bodies are small: their place in
    // the lane is taken once the body is in.
    for (auto [path, download] :
         {std::pair{"/api/render", false}, std::pair{"/api/download", true}}) {
      HttpRoute route = Route(
          "POST", path, [this, download = download](const HttpRequest& r) {
            return download ? Download(r) : Render(r);
          });
      route.largestBody = kLargestSettingsBody;
      route.lane = kRenderLane;
      routes.push_back(std::move(route));
    }
    return routes;
  }

  static std::vector<HttpLane> Lanes() {
    std::vector<HttpLane> lanes(2);
    lanes[kRenderLane] = {1 + kMostWaitingRenders,
                          "devhost serve: busy: too many renders waiting"};
    lanes[kUploadLane] = {2,
                          "devhost serve: busy: another layer is being read"};
    return lanes;
  }
};

PageServer::PageServer(std::string pluginPath, HttpLimits limits)
    : state_(std::make_unique<State>(std::move(pluginPath), limits)) {}

PageServer::~PageServer() {
  Stop();
  state_->server.reset();
  Close();
}

int PageServer::Open() {
  if (const int code = state_->host.Open(); code != kExitDone) {
    return code;
  }
  return state_->host.DeclareParams(true);
}

int PageServer::UseLayerFile(const std::string& path) {
  // Checked as the command line opens it (its messages), then read whole:
  // /api/layer.png hands out the file as it is.
  PngSource source;
  std::string why;
  if (!OpenPng(path, &source, &why)) {
    ReportFailure(path.empty() ? "\"\"" : path, why);
    return kExitUsage;
  }
  source = PngSource{};
  try {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      ReportFailure(path, "cannot be read");
      return kExitUsage;
    }
    std::shared_ptr<const Layer> stored;
    return state_->ReadLayer(path, std::move(file), &stored);
  } catch (const std::bad_alloc&) {
    ReportFailure(path, "not enough memory to read this layer");
    return kExitUsage;
  }
}

void PageServer::UseDemoLayer(const std::string& shownAs) {
  Image image = MakeDemoLayer();
  std::string why;
  std::vector<unsigned char> png = EncodePng(image, PngNotes{}, &why);
  state_->layers.Put(shownAs, std::move(image), std::move(png));
}

int PageServer::Bind(int port) {
  State& s = *state_;
#ifdef SIGPIPE
  // A write to a page that has gone is an error to the writer, not a signal
  // that ends devhost.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  s.server = std::make_unique<HttpServer>(
      s.Routes(), State::Lanes(),
      [&s](const RequestHead& head) { return CheckSender(head, s.port); },
      s.limits);
  std::string why;
  const int bound = s.server->Bind(port, &why);
  if (bound <= 0) {
    ReportFailure("127.0.0.1:" + std::to_string(port),
                  "cannot listen there (" + why +
                      "; is another server on that port?); give another "
                      "with --port N, or --port 0 for any free one");
    s.server.reset();
    return -1;
  }
  s.port = bound;
  return bound;
}

void PageServer::Serve() {
  if (state_->server) {
    state_->server->Serve();
  }
}

void PageServer::Stop() {
  if (state_->server) {
    state_->server->Stop();
  }
}

int PageServer::Close() { return state_->host.Close(); }

}  // namespace devhost
