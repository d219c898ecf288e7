// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the frame number that each tick of a movie shows, one a line, for
// movies made of numbered test pictures: the first subframe of each tick
// (subframe 1 for a record's first tick, 3 for its second) read as a black
// and white picture. The page's tests compare the browser's picks with
// brisklet-convert's this way: web_tick_numbers MOVIE
#include <cstdio>
#include <vector>

#include "moviefile/movie_reader.h"
#include "test_pictures.h"

namespace {

// Subframe k of the canvas as blue, green, red: dark black, light white.
std::vector<uint8_t> SubframePicture(const brisklet::SubframeCanvas& canvas, int subframe) {
  std::vector<uint8_t> bgr(static_cast<size_t>(canvas.Width) * canvas.Height * 3);
  for (int y = 0; y < canvas.Height; ++y)
    for (int x = 0; x < canvas.Width; ++x) {
      const uint8_t shade = brisklet::CanvasPixelDark(canvas, subframe, x, y) ? 0 : 255;
      for (int c = 0; c < 3; ++c) bgr[(static_cast<size_t>(y) * canvas.Width + x) * 3 + c] = shade;
    }
  return bgr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_tick_numbers MOVIE\n");
    return 2;
  }
  brisklet::MovieContents movie;
  const brisklet::ReadResult r = brisklet::ReadMovieFile(argv[1], movie);
  if (!r.ok()) {
    std::fprintf(stderr, "%s: %s at byte %lld\n", argv[1], brisklet::to_string(r.Error),
                 static_cast<long long>(r.Offset));
    return 1;
  }
  brisklet::SubframeCanvas canvas;
  brisklet::StartCanvas(canvas, movie.Header);
  for (const brisklet::FrameRecordView& record : movie.Records) {
    brisklet::ApplyFrameRecord(canvas, record);
    for (const int subframe : {0, 2}) {
      const std::vector<uint8_t> picture = SubframePicture(canvas, subframe);
      std::printf("%d\n", brisklet::test::ReadNumber(picture.data(), canvas.Width, canvas.Height));
    }
  }
  return 0;
}
