// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the rendered records as one looping animated GIF through giflib,
// at the movie's real speed.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/brisklet-mvi/mvi_render.h"
#include "tools/brisklet-mvi/output_file.h"
#include "util/result.h"

namespace brisklet {

// GIF delays count hundredths of a second and a record lasts 126 ms, so the
// delays alternate between 13 and 12 such that the first k records end at
// k * 12.6 hundredths, rounded: 13, 12, 13, 12, 13, 13, 12 ...
int GifRecordDelay(int64_t record, int recordMs);

struct GifFileCloser {
  void operator()(GifFileType* gif) const;
};

// giflib hands its bytes to Pending, which goes to the file in large
// writes; a failed write keeps its reason in Problem, since giflib's own
// words ("Write failed") give none. Output, Pending and Problem are declared
// before File, so that an unfinished GIF is closed while they still exist,
// and before its temporary file is removed. A GifMovie stays where it is
// once open: giflib holds its address.
struct GifMovie {
  OutputFile Output;
  std::vector<uint8_t> Pending;  // bytes not yet written
  std::string Problem;           // the first failed write: "path: reason"
  std::unique_ptr<GifFileType, GifFileCloser> File;
  std::string Path;
  IndexedImage Previous;  // the last frame, to store only what changed
  int64_t Frames = 0;
};

// Each fails with "path: what went wrong". The file at path is replaced only
// by CloseGifMovie of a GIF written whole.
Result<> OpenGifMovie(GifMovie& gif, const std::string& path, int width, int height,
                      const Palette& palette);
Result<> AddGifFrame(GifMovie& gif, const IndexedImage& frame, int delayCentiseconds);
Result<> CloseGifMovie(GifMovie& gif);

}  // namespace brisklet
