// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi render: the movie as PNG pictures or an animated GIF.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/brisklet-mvi/gif_writer.h"
#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/mvi_commands.h"
#include "tools/brisklet-mvi/mvi_render.h"
#include "tools/brisklet-mvi/output_file.h"
#include "tools/brisklet-mvi/png_writer.h"
#include "util/result.h"
#include "util/same_file.h"

namespace brisklet {
namespace {

std::string PngName(const std::string& dir, int64_t record) {
  char name[40];
  std::snprintf(name, sizeof name, "record-%05lld.png", static_cast<long long>(record));
  return (std::filesystem::path(dir) / name).string();
}

}  // namespace

// The records are rendered as they are read, so render holds one piece of
// the file whatever its size. A fault stops it: the PNG pictures of the
// records before stay, the GIF is not written. A file that ends inside a
// record is rendered up to it, with a warning.
int RunRender(const CommandLine& cl) {
  // The movie would be lost under its own pictures.
  const std::string moviePath = MoviePath(cl);
  if (!cl.GifPath.empty() && SameFile(cl.GifPath, moviePath)) {
    std::fprintf(stderr, "brisklet-mvi: %s is the movie; the GIF needs a file of its own\n",
                 cl.GifPath.c_str());
    return kBadMovie;
  }
  RemoveTemporaryFilesOnSignal();
  MovieStream stream;
  ReadResult r = OpenMovieStream(stream, moviePath);
  if (!r.ok()) {
    ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize, 0, false);
    return kBadMovie;
  }
  if (!cl.PngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(cl.PngDir, ec);
    if (ec) {
      std::fprintf(stderr, "brisklet-mvi: %s: %s\n", cl.PngDir.c_str(), ec.message().c_str());
      return kBadMovie;
    }
  }
  if (stream.BeingWritten) Warn(cl, kBeingWritten);
  const Palette palette = MakePalette(cl.Render.Weights);
  const int recordMs = RecordMilliseconds(stream.Header.FrameDelayCode);
  SubframeCanvas canvas;
  StartCanvas(canvas, stream.Header);
  GifMovie gif;
  Result<> written;
  r = WalkMovie(stream, [&](const FrameRecordView& record) {
    const int64_t number = stream.Records - 1;
    ApplyFrameRecord(canvas, record);
    const IndexedImage image = ComposeFrame(canvas, &record.Rect, cl.Render);
    if (!cl.GifPath.empty()) {
      if (number == 0) written = OpenGifMovie(gif, cl.GifPath, image.Width, image.Height, palette);
      if (written) written = AddGifFrame(gif, image, GifRecordDelay(number, recordMs));
    }
    if (written && !cl.PngDir.empty()) {
      const std::string name = PngName(cl.PngDir, number);
      written = SameFile(name, moviePath)
                    ? Failure{name + " is the movie; the pictures need files of their own"}
                    : WritePalettePng(name, image, palette);
    }
    return written.Ok();
  });
  if (!written) {
    std::fprintf(stderr, "brisklet-mvi: %s\n", written.Error().c_str());
    return kBadMovie;
  }
  if (!r.ok() && !ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize,
                                  stream.Records, true)) {
    return kBadMovie;
  }
  if (stream.Records == 0) {
    std::fprintf(stderr, "brisklet-mvi: %s: the movie has no records to render\n", cl.File.c_str());
    return kBadMovie;
  }
  if (!cl.GifPath.empty()) written = CloseGifMovie(gif);
  if (!written) {
    std::fprintf(stderr, "brisklet-mvi: %s\n", written.Error().c_str());
    return kBadMovie;
  }
  return kDone;
}

}  // namespace brisklet
