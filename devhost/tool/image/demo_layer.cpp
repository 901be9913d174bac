#include "devhost/tool/image/demo_layer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace devhost {
namespace {

// Each pixel is sampled on a 4 x 4 grid; its alpha is the share of samples
// inside a shape.
constexpr int kSamplesPerSide = 4;
constexpr int kSamples = kSamplesPerSide * kSamplesPerSide;

struct Point {
  double x;
  double y;
};

enum class Kind { kDisc, kRing, kRoundedBox, kStroke };

// One shape in layer coordinates (pixel (x, y) covers [x, x+1) x [y, y+1)).
struct Shape {
  Kind kind;
  Point a;        // disc and ring: centre; box: top-left; stroke: one end
  Point b;        // box: bottom-right; stroke: the other end
  double radius;  // disc and ring: outer; box: corners; stroke: half width
  double inner;   // ring: inner radius
  int colour;     // index into kColours
};

const Pixel8 kColours[] = {
    {255, 232, 126, 46},  // orange disc
    {255, 46, 150, 168},  // teal box
    {255, 146, 84, 186},  // purple ring
    {255, 200, 58, 70},   // crimson word
};

double Distance(Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); }

double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t =
      length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return Distance(p, Point{a.x + t * dx, a.y + t * dy});
}

bool Inside(const Shape& shape, Point p) {
  switch (shape.kind) {
    case Kind::kDisc:
      return Distance(p, shape.a) <= shape.radius;
    case Kind::kRing: {
      const double d = Distance(p, shape.a);
      return d <= shape.radius && d >= shape.inner;
    }
    case Kind::kRoundedBox: {
      const double r = shape.radius;
      const Point nearest{std::clamp(p.x, shape.a.x + r, shape.b.x - r),
                          std::clamp(p.y, shape.a.y + r, shape.b.y - r)};
      return Distance(p, nearest) <= r;
    }
    case Kind::kStroke:
      return DistanceToSegment(p, shape.a, shape.b) <= shape.radius;
  }
  return false;
}

// The word "ZENITH" in straight strokes, each letter's centre lines in a
// box 40 wide and 58 high.
void AddWord(std::vector<Shape>* shapes) {
  constexpr double kWidth = 40.0;
  constexpr double kHeight = 58.0;
  constexpr double kAdvance = 62.0;
  constexpr double kHalfStroke = 7.0;
  constexpr double kTop = 185.0;
  constexpr double kLeft = (kDemoLayerWidth - (5 * kAdvance + kWidth)) / 2;
  constexpr double W = kWidth;
  constexpr double H = kHeight;
  struct Line {
    double x0, y0, x1, y1;
  };
  const std::vector<std::vector<Line>> letters = {
      {{0, 0, W, 0}, {W, 0, 0, H}, {0, H, W, H}},  // Z
      {{0, 0, 0, H}, {0, 0, W, 0}, {0, H / 2, 0.8 * W, H / 2}, {0, H, W, H}},
      {{0, H, 0, 0}, {0, 0, W, H}, {W, H, W, 0}},  // N
      {{W / 2, 0, W / 2, H},
       {0.2 * W, 0, 0.8 * W, 0},
       {0.2 * W, H, 0.8 * W, H}},                          // I
      {{0, 0, W, 0}, {W / 2, 0, W / 2, H}},                // T
      {{0, 0, 0, H}, {W, 0, W, H}, {0, H / 2, W, H / 2}},  // H
  };
  for (size_t i = 0; i < letters.size(); ++i) {
    const double left = kLeft + kAdvance * static_cast<double>(i);
    for (const Line& line : letters[i]) {
      shapes->push_back({Kind::kStroke,
                         {left + line.x0, kTop + line.y0},
                         {left + line.x1, kTop + line.y1},
                         kHalfStroke,
                         0.0,
                         3});
    }
  }
}

std::vector<Shape> DemoShapes() {
  std::vector<Shape> shapes = {
      {Kind::kDisc, {88, 92}, {}, 56, 0, 0},
      {Kind::kRoundedBox, {176, 36}, {304, 148}, 26, 0, 1},
      {Kind::kRing, {392, 92}, {}, 56, 30, 2},
  };
  AddWord(&shapes);
  return shapes;
}

// The box a shape lies in: left, top, right, bottom.
struct Bounds {
  double left, top, right, bottom;
};

Bounds BoundsOf(const Shape& shape) {
  switch (shape.kind) {
    case Kind::kDisc:
    case Kind::kRing:
      return {shape.a.x - shape.radius, shape.a.y - shape.radius,
              shape.a.x + shape.radius, shape.a.y + shape.radius};
    case Kind::kRoundedBox:
      return {shape.a.x, shape.a.y, shape.b.x, shape.b.y};
    case Kind::kStroke:
      return {std::min(shape.a.x, shape.b.x) - shape.radius,
              std::min(shape.a.y, shape.b.y) - shape.radius,
              std::max(shape.a.x, shape.b.x) + shape.radius,
              std::max(shape.a.y, shape.b.y) + shape.radius};
  }
  return {};
}

}  // namespace

Image MakeDemoLayer() {
  const std::vector<Shape> shapes = DemoShapes();
  std::vector<Bounds> bounds;
  for (const Shape& shape : shapes) {
    bounds.push_back(BoundsOf(shape));
  }
  Image layer = Image::Blank(kDemoLayerWidth, kDemoLayerHeight);
  std::vector<const Shape*> near;
  for (int32_t y = 0; y < layer.height; ++y) {
    for (int32_t x = 0; x < layer.width; ++x) {
      // Only the shapes whose box meets the pixel are sampled.
      near.clear();
      for (size_t i = 0; i < shapes.size(); ++i) {
        if (bounds[i].left <= x + 1 && bounds[i].right >= x &&
            bounds[i].top <= y + 1 && bounds[i].bottom >= y) {
          near.push_back(&shapes[i]);
        }
      }
      if (near.empty()) {
        continue;
      }
      // The shapes of different colours do not touch, so a pixel takes the
      // colour of the first shape any of its samples falls in.
      int inside = 0;
      int colour = -1;
      for (int sy = 0; sy < kSamplesPerSide; ++sy) {
        for (int sx = 0; sx < kSamplesPerSide; ++sx) {
          const Point p{x + (sx + 0.5) / kSamplesPerSide,
                        y + (sy + 0.5) / kSamplesPerSide};
          for (const Shape* shape : near) {
            if (Inside(*shape, p)) {
              ++inside;
              if (colour < 0) {
                colour = shape->colour;
              }
              break;
            }
          }
        }
      }
      if (inside == 0) {
        continue;
      }
      Pixel8 pixel = kColours[colour];
      pixel.alpha =
          static_cast<uint8_t>((inside * 255 + kSamples / 2) / kSamples);
      layer.at(x, y) = pixel;
    }
  }
  return layer;
}

}  // namespace devhost
