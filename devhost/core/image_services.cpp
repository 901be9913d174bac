// Image fill and copy: their checks of the effect handle, the images and
// the rectangles run under the books' mutex, the pixel work outside it.
#include <cstring>
#include <mutex>
#include <string>

#include "devhost/core/bookkeeping.h"
#include "devhost/core/service_books.h"
#include "devhost/core/services.h"

namespace devhost {
namespace {

using internal::CountCall;
using internal::KnownEffect;
using internal::ReportMisuse;
using internal::Text;

struct ImageBooks {
  std::mutex mutex;

  // Faults.
  HostError fillError = 0;
  HostError copyError = 0;
};

// Never destroyed: a service may still be called while statics go away.
ImageBooks& TheBooks() {
  static ImageBooks* books = new ImageBooks;
  return *books;
}

// A rectangle in 32 bits, so that sizes and bounds never wrap.
struct Box {
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
};

Box BoxOf(const Rect16& rect) {
  return {rect.top, rect.left, rect.bottom, rect.right};
}

bool IsEmpty(const Box& box) {
  return box.bottom <= box.top || box.right <= box.left;
}

bool LiesInside(const Box& box, const LayerImage& image) {
  return box.left >= 0 && box.top >= 0 && box.right <= image.width &&
         box.bottom <= image.height;
}

std::string BoxText(const Box& box) {
  return Text("(top %d, left %d, bottom %d, right %d)", box.top, box.left,
              box.bottom, box.right);
}

// Empty when the image can be walked row by row; otherwise why not.
std::string ImageFault(const LayerImage* image) {
  if (image == nullptr) {
    return "no image";
  }
  if (image->width < 0 || image->height < 0) {
    return Text("image of negative size %d x %d", image->width, image->height);
  }
  if (image->width > 0 && image->height > 0 && image->pixels == nullptr) {
    return "image without pixels";
  }
  if (int64_t{image->rowBytes} < int64_t{4} * image->width) {
    return Text("row bytes %d below 4 x width %d", image->rowBytes,
                image->width);
  }
  return {};
}

unsigned char* RowOf(const LayerImage& image, int32_t y) {
  return reinterpret_cast<unsigned char*>(image.pixels) +
         static_cast<ptrdiff_t>(y) * image.rowBytes;
}

bool SoundImage(const LayerImage* image, const char* service,
                const char* which) {
  const std::string fault = ImageFault(image);
  if (!fault.empty()) {
    ReportMisuse(Text("%s: %s: %s", service, which, fault.c_str()));
    return false;
  }
  return true;
}

}  // namespace

namespace internal {

HostError FillImage(uint32_t effect, const Pixel8* color, const Rect16* area,
                    LayerImage* image) {
  Box box{};
  {
    ImageBooks& books = TheBooks();
    std::lock_guard<std::mutex> lock(books.mutex);
    CountCall(&ServiceCalls::fillImage);
    if (books.fillError != 0) {
      return books.fillError;
    }
    if (!KnownEffect(effect, "fill image") ||
        !SoundImage(image, "fill image", "image")) {
      return kServiceError;
    }
    box = {0, 0, image->height, image->width};
    if (area != nullptr) {
      box = BoxOf(*area);
      if (!IsEmpty(box) && !LiesInside(box, *image)) {
        ReportMisuse(Text("fill image: area %s outside the %d x %d image",
                          BoxText(box).c_str(), image->width, image->height));
        return kServiceError;
      }
    }
  }
  if (IsEmpty(box)) {
    return kHostOk;
  }
  // Without a colour every byte of every pixel becomes 0, not only alpha,
  // so every render is byte for byte the same.
  const Pixel8 value = color != nullptr ? *color : Pixel8{0, 0, 0, 0};
  const size_t rowLength = static_cast<size_t>(box.right - box.left) * 4;
  // A value of four equal bytes (zero, without a colour) is a memset of each
  // row; any other value fills the first row and is copied from it.
  if (value.alpha == value.red && value.red == value.green &&
      value.green == value.blue) {
    for (int32_t y = box.top; y < box.bottom; ++y) {
      std::memset(RowOf(*image, y) + box.left * 4, value.alpha, rowLength);
    }
    return kHostOk;
  }
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof(word));
  unsigned char* first = RowOf(*image, box.top) + box.left * 4;
  for (size_t at = 0; at < rowLength; at += 4) {
    std::memcpy(first + at, &word, sizeof(word));
  }
  for (int32_t y = box.top + 1; y < box.bottom; ++y) {
    std::memcpy(RowOf(*image, y) + box.left * 4, first, rowLength);
  }
  return kHostOk;
}

HostError CopyImage(uint32_t effect, const LayerImage* source,
                    LayerImage* destination, const Rect16* sourceRect,
                    const Rect16* destinationRect) {
  Box from{};
  Box to{};
  {
    ImageBooks& books = TheBooks();
    std::lock_guard<std::mutex> lock(books.mutex);
    CountCall(&ServiceCalls::copyImage);
    if (books.copyError != 0) {
      return books.copyError;
    }
    if (!KnownEffect(effect, "copy image") ||
        !SoundImage(source, "copy image", "source") ||
        !SoundImage(destination, "copy image", "destination")) {
      return kServiceError;
    }
    if (sourceRect == nullptr || destinationRect == nullptr) {
      ReportMisuse("copy image: a rectangle is missing");
      return kServiceError;
    }
    from = BoxOf(*sourceRect);
    to = BoxOf(*destinationRect);
    // The trimming of a layer wholly outside the output leaves an empty or
    // inverted pair: nothing to copy, and no fault.
    if (IsEmpty(from) || IsEmpty(to)) {
      return kHostOk;
    }
    if (from.bottom - from.top != to.bottom - to.top ||
        from.right - from.left != to.right - to.left) {
      ReportMisuse(
          Text("copy image: source %s and destination %s differ in "
               "size",
               BoxText(from).c_str(), BoxText(to).c_str()));
      return kServiceError;
    }
    if (!LiesInside(from, *source)) {
      ReportMisuse(Text("copy image: source %s outside the %d x %d image",
                        BoxText(from).c_str(), source->width, source->height));
      return kServiceError;
    }
    if (!LiesInside(to, *destination)) {
      ReportMisuse(
          Text("copy image: destination %s outside the %d x "
               "%d image",
               BoxText(to).c_str(), destination->width, destination->height));
      return kServiceError;
    }
  }
  const size_t rowLength = static_cast<size_t>(from.right - from.left) * 4;
  for (int32_t row = 0; row < from.bottom - from.top; ++row) {
    const unsigned char* in = RowOf(*source, from.top + row) + from.left * 4;
    unsigned char* out = RowOf(*destination, to.top + row) + to.left * 4;
    std::memmove(out, in, rowLength);
  }
  return kHostOk;
}

void ResetImageFaults() {
  ImageBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.fillError = 0;
  books.copyError = 0;
}

}  // namespace internal

void FailFillImage(HostError code) {
  ImageBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.fillError = code;
}

void FailCopyImage(HostError code) {
  ImageBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.copyError = code;
}

}  // namespace devhost
