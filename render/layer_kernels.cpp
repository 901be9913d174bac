/*
 * Copies alpha out of an image into a tightly packed byte map, and writes shading back as alpha
 * over one flat colour. The row functions do the work on a range of rows, and the whole-image
 * entries pick a form and give it that range. A full write takes two steps, rows 0 to h - 2 and
 * then the last row, which gets no shading. Code that calls the row writers band by band has to
 * make the FinishBevelLayer call itself.
 */
#include "render/layer_kernels.h"

#include <cstddef>

// Row y of an image; rows are addressed from the first one, so a pointer
// is only formed for a row that exists (rowBytes may be negative).
static uint8_t* ImageRow(const LayerImage* image, int32_t y) {
  return reinterpret_cast<uint8_t*>(image->pixels) +
         static_cast<ptrdiff_t>(image->rowBytes) * y;
}

HostError ExtractAlphaRowsPlain(const LayerImage* image, int32_t firstRow,
                                int32_t endRow, uint8_t* alphaMap) {
  const int32_t w = image->width;
  // Only the image size is tested: the row range must already lie inside the image.
  if (w <= 0 || image->height <= 0) {
    return kHostOk;
  }
  for (int32_t y = firstRow; y < endRow; ++y) {
    const Pixel8* pixel = reinterpret_cast<const Pixel8*>(ImageRow(image, y));
    // Map rows are packed whatever rowBytes is: with w = 100, row 3 starts at byte 300.
    uint8_t* alpha = alphaMap + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; ++x) {
      alpha[x] = pixel[x].alpha;
    }
  }
  return kHostOk;
}

HostError WriteBevelRowsPlain(const uint8_t* plane, int32_t planePitch,
                              const Pixel8* color, LayerImage* output,
                              int32_t firstRow, int32_t endRow) {
  const int32_t w = output->width;
  if (w <= 0 || output->height <= 0) {
    return kHostOk;
  }
  const Pixel8 colour = *color;
  for (int32_t y = firstRow; y < endRow; ++y) {
    Pixel8* pixel = reinterpret_cast<Pixel8*>(ImageRow(output, y));
    // The plane is addressed by the image's y, not by the place in the band: rows 32 to 63 at
    // pitch 100 start at plane + 3200.
    const uint8_t* shade =
        plane + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(planePitch);
    // With w = 1 this loop does not run, and only the alpha store after it touches the row.
    for (int32_t x = 0; x < w - 1; ++x) {
      pixel[x].alpha = shade[x];
      pixel[x].red = colour.red;
      pixel[x].green = colour.green;
      pixel[x].blue = colour.blue;
    }
    // The last column keeps its colour bytes; shade[w - 1] is not used.
    pixel[w - 1].alpha = 0;
  }
  return kHostOk;
}

HostError FinishBevelLayer(LayerImage* output) {
  const int32_t w = output->width;
  const int32_t h = output->height;
  if (w <= 0 || h <= 0) {
    return kHostOk;
  }
  // Needs the size test above: h = 0 would address row -1.
  Pixel8* last = reinterpret_cast<Pixel8*>(ImageRow(output, h - 1));
  for (int32_t x = 0; x < w; ++x) {
    last[x].alpha = 0;
  }
  return kHostOk;
}

HostError ExtractAlphaMapPlain(const LayerImage* image, uint8_t* alphaMap) {
  return ExtractAlphaRowsPlain(image, 0, image->height, alphaMap);
}

HostError ExtractAlphaMap(const LayerImage* image, uint8_t* alphaMap) {
#if defined(__SSE2__)
  return ExtractAlphaRowsSse2(image, 0, image->height, alphaMap);
#else
  return ExtractAlphaRowsPlain(image, 0, image->height, alphaMap);
#endif
}

// Every row but the last through `rows`, then the last.
static HostError WriteWholeLayer(WriteBevelRowsForm rows, const uint8_t* plane,
                                 const Pixel8* color, LayerImage* output) {
  // For h = 1 the range is empty and FinishBevelLayer alone clears the row.
  rows(plane, output->width, color, output, 0, output->height - 1);
  return FinishBevelLayer(output);
}

HostError WriteBevelLayerPlain(const uint8_t* plane, const Pixel8* color,
                               LayerImage* output) {
  return WriteWholeLayer(WriteBevelRowsPlain, plane, color, output);
}

HostError WriteBevelLayer(const uint8_t* plane, const Pixel8* color,
                          LayerImage* output) {
#if defined(__SSE2__)
  // At 1920 x 1080 the layer is 8,294,400 bytes, under the limit of 25,165,824, and takes ordinary
  // stores; 3840 x 2160 streams.
  return WriteWholeLayer(StreamsBevelLayer(output->width, output->height)
                             ? WriteBevelRowsStreamingSse2
                             : WriteBevelRowsSse2,
                         plane, color, output);
#else
  return WriteWholeLayer(WriteBevelRowsPlain, plane, color, output);
#endif
}

HostError WriteBevelLayerStreaming(const uint8_t* plane, const Pixel8* color,
                                   LayerImage* output) {
#if defined(__SSE2__)
  return WriteWholeLayer(WriteBevelRowsStreamingSse2, plane, color, output);
#else
  return WriteWholeLayer(WriteBevelRowsPlain, plane, color, output);
#endif
}
