// Writes the benchmarks' layer (bench/silhouette.h) of WIDTH x HEIGHT as a
// PNG, for the page's benchmark (bench/serve_bench.py).
//   serve_bench_layer OUT.png [WIDTH HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/silhouette.h"
#include "devhost/tool/io/png_output.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: serve_bench_layer OUT.png [WIDTH HEIGHT]\n");
    return 2;
  }
  const int32_t width = argc == 4 ? std::atoi(argv[2]) : 1920;
  const int32_t height = argc == 4 ? std::atoi(argv[3]) : 1080;
  if (width < 1 || height < 1 || width > 8000 || height > 8000) {
    std::fprintf(stderr, "serve_bench_layer: a size from 1 to 8000\n");
    return 2;
  }
  std::string why;
  if (!devhost::WritePng(argv[1], bench::Silhouette(width, height), {}, &why)) {
    std::fprintf(stderr, "serve_bench_layer: %s: %s\n", argv[1], why.c_str());
    return 2;
  }
  return 0;
}
