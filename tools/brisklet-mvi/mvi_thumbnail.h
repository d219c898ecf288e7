// One picture of a movie for file managers: the record a tenth of the way in,
// blended as the phone shows it, enlarged by a whole number so that the
// movie's pixels stay square and sharp, and no larger than the size asked.
#pragma once

#include <string>
#include <vector>

#include "moviefile/movie_reader.h"
#include "tools/brisklet-mvi/mvi_render.h"
#include "util/result.h"

namespace brisklet {

// 128 is the freedesktop thumbnail size "normal"; desktops pass their own.
constexpr int kDefaultThumbnailSize = 128;
constexpr int kMaxThumbnailSize = 4096;

struct ThumbnailCommand {
  int Size = kDefaultThumbnailSize;  // the longer side at most, in pixels
  std::string Movie;
  std::string Output;
};

// args[0] is "thumbnail". Fails with what is wrong with the command line.
Result<ThumbnailCommand> ParseThumbnailArguments(const std::vector<std::string>& args);

// The record that stands a tenth of the way into the movie's play time.
size_t ThumbnailRecord(size_t recordCount);

// The blended picture of the canvas fitted into size by size pixels: enlarged
// by the largest whole factor that fits, or, for a size below the movie's
// longer side, shrunk by keeping evenly spaced pixels (no blur, no new shades).
IndexedImage ComposeThumbnail(const SubframeCanvas& canvas, int size);

// Reads the movie and writes the PNG, whole or not at all; returns the exit
// status (0 done, 1 a damaged or empty movie or a failed output).
int RunThumbnail(const ThumbnailCommand& cl);

}  // namespace brisklet
