// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "tools/brisklet-mvi/output_file.h"

namespace brisklet {

Result<std::vector<uint8_t>> EncodePalettePng(const std::string& path, const IndexedImage& image,
                                              const Palette& palette) {
  // libpng's simplified interface reports through image.message instead of
  // jumping out with longjmp, which would skip C++ destructors.
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.Width);
  png.height = static_cast<png_uint_32>(image.Height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = kPaletteSize;
  uint8_t colormap[kPaletteSize * 3];
  for (int i = 0; i < kPaletteSize; ++i) {
    colormap[3 * i] = palette[i].R;
    colormap[3 * i + 1] = palette[i].G;
    colormap[3 * i + 2] = palette[i].B;
  }
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&png, nullptr, &size, 0, image.Pixels.data(), image.Width,
                                colormap) == 0) {
    Failure why{path + ": " + png.message};
    png_image_free(&png);
    return why;
  }
  std::vector<uint8_t> bytes(size);
  if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.Pixels.data(), image.Width,
                                colormap) == 0) {
    Failure why{path + ": " + png.message};
    png_image_free(&png);
    return why;
  }
  bytes.resize(size);
  return bytes;
}

Result<> WritePalettePng(const std::string& path, const IndexedImage& image,
                         const Palette& palette) {
  // Made in memory first, so that the file's write is one call whose
  // failure carries the system's reason.
  const Result<std::vector<uint8_t>> bytes = EncodePalettePng(path, image, palette);
  if (!bytes) return Failure{bytes.Error()};
  OutputFile output;
  if (Result<> opened = output.Open(path); !opened) return opened;
  if (Result<> written = output.Write(bytes->data(), bytes->size()); !written) return written;
  return output.Finish();
}

}  // namespace brisklet
