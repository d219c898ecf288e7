#include "tools/brisklet-mvi/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/brisklet-mvi/output_file.h"

namespace brisklet {

std::string WritePalettePng(const std::string& path, const IndexedImage& image,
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
  OutputFile output;
  if (std::string problem = output.Open(path); !problem.empty()) return problem;
  FILE* file = ::fdopen(output.Handle(), "wb");
  if (file == nullptr) {
    const std::string why = path + ": " + std::strerror(errno);
    ::close(output.Handle());
    return why;
  }
  const bool written =
      png_image_write_to_stdio(&png, file, 0, image.Pixels.data(), image.Width, colormap) != 0;
  std::string why = written ? "" : png.message;
  if (!written) png_image_free(&png);
  // What is still buffered reaches the file here, and a full disk shows.
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  if (written && !flushed) why = std::strerror(errno);
  const bool closed = std::fclose(file) == 0;
  if (written && flushed && !closed) why = std::strerror(errno);
  if (!why.empty()) return path + ": " + why;
  return output.Finish();
}

}  // namespace brisklet
