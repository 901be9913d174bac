// A soak: thousands of renders of varied sizes and settings in one process
// and one host session, through the plug-in's entry point and devhost's
// services. It fails when a render leaves a handle alive, when devhost's
// handle books grow with the renders, or (in a build without sanitizers,
// whose allocators keep memory on purpose) when resident memory grows after
// the first hundred renders.
//
//   soak [RENDERS]     default 10000
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "devhost/core/dev_host.h"
#include "host/plugin_main.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif

namespace {

// Resident memory in kB, from /proc/self/statm.
long ResidentKb() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) {
    return -1;
  }
  long pages = 0;
  long resident = 0;
  const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? resident * 4 : -1;
}

// A layer with an ellipse of alpha, of the given size.
devhost::Image Ellipse(int32_t width, int32_t height) {
  devhost::Image layer = devhost::Image::Blank(width, height);
  const double cx = width / 2.0;
  const double cy = height / 2.0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double dx = (x - cx) / (cx * 0.7);
      const double dy = (y - cy) / (cy * 0.7);
      layer.at(x, y) = {static_cast<uint8_t>(dx * dx + dy * dy < 1.0 ? 255 : 0),
                        200, 100, 50};
    }
  }
  return layer;
}

}  // namespace

int main(int argc, char** argv) {
  const long renders = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  if (renders < 200) {
    std::fprintf(stderr, "soak: at least 200 renders\n");
    return 2;
  }
  std::mt19937 draw(20261223);
  const devhost::Ratio ratios[] = {{1, 1}, {1, 2}, {2, 3}, {1, 4}};

  devhost::Session session(PluginMain);
  if (session.GlobalSetup() != kHostOk || session.ParamsSetup() != kHostOk) {
    std::fprintf(stderr, "soak: setup failed: %s\n", session.Message().c_str());
    return 1;
  }
  const int64_t handlesBetween = session.AliveHandles();
  long residentAfterWarmUp = 0;
  long residentHighest = 0;
  devhost::HandleBooks booksAfterWarmUp;
  devhost::HandleBooks booksHalfWay;
  int failures = 0;
  for (long i = 1; i <= renders; ++i) {
    devhost::RenderRequest request;
    request.input =
        Ellipse(std::uniform_int_distribution<int32_t>(4, 200)(draw),
                std::uniform_int_distribution<int32_t>(4, 200)(draw));
    devhost::ParamValues& v = request.values;
    v.color = {255, static_cast<uint8_t>(draw()), static_cast<uint8_t>(draw()),
               static_cast<uint8_t>(draw())};
    v.angle = std::uniform_int_distribution<int32_t>(-360, 360)(draw) << 16;
    v.depth = std::uniform_int_distribution<int32_t>(1 << 16, 20 << 16)(draw);
    v.blur = std::uniform_int_distribution<int32_t>(0, 50 << 16)(draw);
    v.direction = 1 + static_cast<int32_t>(draw() % 2);
    v.style = 1 + static_cast<int32_t>(draw() % 2);
    v.showBevel = 1 + static_cast<int32_t>(draw() % 2);
    request.downsampleX = ratios[draw() % 4];
    request.downsampleY = ratios[draw() % 4];
    const devhost::RenderResult result = session.Render(request);
    if (result.error != kHostOk) {
      std::fprintf(stderr, "soak: render %ld failed: %s\n", i,
                   result.message.c_str());
      ++failures;
    }
    if (session.AliveHandles() != handlesBetween) {
      std::fprintf(
          stderr, "soak: render %ld left %lld handle(s) alive\n", i,
          static_cast<long long>(session.AliveHandles() - handlesBetween));
      ++failures;
    }
    if (i == 100) {
      residentAfterWarmUp = ResidentKb();
      booksAfterWarmUp = devhost::HandleBooksNow();
    }
    if (i == renders / 2) {
      booksHalfWay = devhost::HandleBooksNow();
    }
    if (i > 100 && ResidentKb() > residentHighest) {
      residentHighest = ResidentKb();
    }
    if (failures > 10) {
      break;
    }
  }
  const long residentAtEnd = ResidentKb();
  const devhost::HandleBooks books = devhost::HandleBooksNow();
  for (const std::string& line : devhost::TakeMisuseReports()) {
    std::fprintf(stderr, "soak: devhost: %s\n", line.c_str());
    ++failures;
  }
  std::printf(
      "soak: %ld renders; handles alive between renders %lld; handle books "
      "after 100 renders: %lld live, %lld remembered, %lld pooled (%lld "
      "bytes); at the end: %lld live, %lld remembered, %lld pooled (%lld "
      "bytes)\n",
      renders, static_cast<long long>(handlesBetween),
      static_cast<long long>(booksAfterWarmUp.live),
      static_cast<long long>(booksAfterWarmUp.remembered),
      static_cast<long long>(booksAfterWarmUp.pooledBlocks),
      static_cast<long long>(booksAfterWarmUp.pooledBytes),
      static_cast<long long>(books.live),
      static_cast<long long>(books.remembered),
      static_cast<long long>(books.pooledBlocks),
      static_cast<long long>(books.pooledBytes));
  std::printf(
      "soak: resident memory after 100 renders %ld kB, highest after that "
      "%ld kB, at the end %ld kB\n",
      residentAfterWarmUp, residentHighest, residentAtEnd);
  // The books are bounded: what they remember of disposals stops growing
  // well before half of the renders, however many there are.
  if (books.live != handlesBetween ||
      books.remembered > booksHalfWay.remembered ||
      books.pooledBlocks > booksHalfWay.pooledBlocks + 16) {
    std::fprintf(stderr, "soak: the handle books grow with the renders\n");
    ++failures;
  }
#ifndef SOAK_SANITIZED
  // Flat: the highest resident memory after the warm-up within 2 MB of it
  // (a leak of 0.4 kB a render passes that within 5000 renders).
  constexpr long kSlackKb = 2048;
  if (residentHighest > residentAfterWarmUp + kSlackKb) {
    std::fprintf(stderr, "soak: resident memory grew by %ld kB\n",
                 residentHighest - residentAfterWarmUp);
    ++failures;
  }
#endif
  if (session.GlobalSetdown() != kHostOk) {
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
