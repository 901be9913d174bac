// The blur as defined, written plainly for the tests: the tent as its
// weighted sum, one dimension at a time, each with its own floor and limit.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

// T(centre) = sum over k of (r - |k|) * x[centre + k], |k| < r, over a line
// of `length` elements read through elementAt; elements outside count as 0.
template <typename ElementAt>
int64_t TentSum(const ElementAt& elementAt, int32_t length, int32_t radius,
                int32_t centre) {
  int64_t sum = 0;
  for (int32_t k = -(radius - 1); k <= radius - 1; ++k) {
    const int32_t index = centre + k;
    if (index >= 0 && index < length) {
      sum += static_cast<int64_t>(radius - std::abs(k)) * elementAt(index);
    }
  }
  return sum;
}

inline uint16_t LimitReference(int64_t value) {
  return static_cast<uint16_t>(value < 65280 ? value : 65280);
}

// Both maps of a blur from a sourceRows x sourceColumns block (row-major,
// no slack) into a rows x columns destination placed at offsetX, offsetY
// relative to the source. The intermediate is sourceRows x columns.
struct ReferenceMaps {
  std::vector<uint16_t> intermediate;  // sourceRows x columns, row-major
  std::vector<uint16_t> height;        // rows x columns, row-major
};

inline ReferenceMaps ReferenceBlur(const std::vector<uint8_t>& source,
                                   int32_t sourceRows, int32_t sourceColumns,
                                   int32_t offsetX, int32_t offsetY,
                                   int32_t rows, int32_t columns,
                                   int32_t radius) {
  const int64_t divisor = static_cast<int64_t>(radius) * radius;
  ReferenceMaps maps;
  maps.intermediate.resize(static_cast<size_t>(sourceRows) * columns);
  for (int32_t y = 0; y < sourceRows; ++y) {
    const uint8_t* row = source.data() + static_cast<size_t>(y) * sourceColumns;
    const auto element = [row](int32_t x) { return row[x]; };
    for (int32_t x = 0; x < columns; ++x) {
      const int64_t tent = TentSum(element, sourceColumns, radius, offsetX + x);
      maps.intermediate[static_cast<size_t>(y) * columns + x] =
          LimitReference(256 * tent / divisor);
    }
  }
  maps.height.resize(static_cast<size_t>(rows) * columns);
  for (int32_t x = 0; x < columns; ++x) {
    const auto element = [&maps, columns, x](int32_t y) {
      return maps.intermediate[static_cast<size_t>(y) * columns + x];
    };
    for (int32_t y = 0; y < rows; ++y) {
      const int64_t tent = TentSum(element, sourceRows, radius, offsetY + y);
      maps.height[static_cast<size_t>(y) * columns + x] =
          LimitReference(tent / divisor);
    }
  }
  return maps;
}
