// SPDX-License-Identifier: GPL-3.0-or-later
// One picture of a movie for file managers: the record a tenth of the way in,
// blended as the phone shows it, enlarged by a whole number so that the
// movie's pixels stay square and sharp, and no larger than the size asked.
#pragma once

#include <cstdint>
#include <functional>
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

// The usage lines of thumbnail's options.
std::string ThumbnailOptionUsage();

// The record that stands a tenth of the way into the movie's play time.
size_t ThumbnailRecord(size_t recordCount);

// The blended picture of the canvas fitted into size by size pixels: enlarged
// by the largest whole factor that fits, or, for a size below the movie's
// longer side, shrunk by keeping evenly spaced pixels (no blur, no new shades).
IndexedImage ComposeThumbnail(const SubframeCanvas& canvas, int size);

// The movie's bytes from a file offset on, for a second walk.
using MovieBytesFrom = std::function<MovieByteSource(int64_t offset)>;

// The canvas after the thumbnail's record, found holding one piece of the
// movie at a time: the first walk reads and checks every record, as check
// does, and counts them; the second reads again from the start up to the
// thumbnail's record. stream has read the header. Sets records to the
// movie's record count, 0 for an empty one.
ReadResult FindThumbnailCanvas(MovieStream& stream, const MovieBytesFrom& readFrom,
                               SubframeCanvas& canvas, int64_t& records);

// Reads the movie and writes the PNG into the output itself, so that a
// program holding that file open reads the picture; returns the exit status
// (0 done, 1 a damaged or empty movie or a failed output).
int RunThumbnail(const ThumbnailCommand& cl);

}  // namespace brisklet
