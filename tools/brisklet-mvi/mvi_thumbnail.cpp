#include "tools/brisklet-mvi/mvi_thumbnail.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/output_file.h"
#include "tools/brisklet-mvi/png_writer.h"
#include "util/same_file.h"

namespace brisklet {

Result<ThumbnailCommand> ParseThumbnailArguments(const std::vector<std::string>& args) {
  ThumbnailCommand cl;
  std::vector<std::string> files;
  bool sizeGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--size") {
      if (sizeGiven) return Failure{"--size is given twice"};
      sizeGiven = true;
      const std::string v = i + 1 < args.size() ? args[++i] : "";
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), cl.Size);
      if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || cl.Size < 1 ||
          cl.Size > kMaxThumbnailSize) {
        return Failure{"--size needs a whole number from 1 to " +
                       std::to_string(kMaxThumbnailSize)};
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Failure{"unknown option '" + a + "' for thumbnail"};
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return Failure{"thumbnail needs a MOVIE and an OUT.png"};
  cl.Movie = files[0];
  cl.Output = files[1];
  if (cl.Movie == "-" || cl.Output == "-")
    return Failure{"thumbnail reads and writes files, not '-'"};
  return cl;
}

size_t ThumbnailRecord(size_t recordCount) {
  // Record i plays from i to i + 1 record times, so the tenth of N records
  // falls inside record N / 10.
  return recordCount / 10;
}

IndexedImage ComposeThumbnail(const SubframeCanvas& canvas, int size) {
  const int longer = std::max(canvas.Width, canvas.Height);
  RenderOptions options;
  options.Scale = std::max(1, size / longer);
  IndexedImage image = ComposeFrame(canvas, nullptr, options);
  if (size >= longer) return image;
  // Smaller than the movie: pixel (x, y) is the movie pixel at the centre of
  // the span of movie pixels it stands for.
  IndexedImage small;
  small.Width = std::max(1, canvas.Width * size / longer);
  small.Height = std::max(1, canvas.Height * size / longer);
  small.Pixels.resize(static_cast<size_t>(small.Width) * small.Height);
  for (int y = 0; y < small.Height; ++y) {
    const int fromY = (2 * y + 1) * canvas.Height / (2 * small.Height);
    for (int x = 0; x < small.Width; ++x) {
      const int fromX = (2 * x + 1) * canvas.Width / (2 * small.Width);
      small.Pixels[static_cast<size_t>(y) * small.Width + x] =
          image.Pixels[static_cast<size_t>(fromY) * image.Width + fromX];
    }
  }
  return small;
}

int RunThumbnail(const ThumbnailCommand& cl) {
  if (SameFile(cl.Output, cl.Movie)) {
    std::fprintf(stderr, "brisklet-mvi: %s is the movie; the thumbnail needs a file of its own\n",
                 cl.Output.c_str());
    return 1;
  }
  MovieContents movie;
  ReadResult fault = ReadMovieFile(cl.Movie, movie);
  if (fault.ok()) fault = ValidateMovie(movie);
  if (!fault.ok()) {
    const std::string why =
        fault.Error == ReadError::CannotOpen
            ? std::string("cannot read: ") + std::strerror(fault.SystemError)
            : DescribeFault(movie, fault, static_cast<int64_t>(movie.Bytes.size()));
    std::fprintf(stderr, "brisklet-mvi: %s: %s\n", cl.Movie.c_str(), why.c_str());
    return 1;
  }
  if (movie.Records.empty()) {
    std::fprintf(stderr, "brisklet-mvi: %s: the movie has no records to show\n", cl.Movie.c_str());
    return 1;
  }
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  const size_t last = ThumbnailRecord(movie.Records.size());
  for (size_t i = 0; i <= last; ++i) ApplyFrameRecord(canvas, movie.Records[i]);
  const IndexedImage image = ComposeThumbnail(canvas, cl.Size);
  const Result<> written = WritePalettePng(cl.Output, image, MakePalette(SubframeWeights{}));
  if (!written) {
    std::fprintf(stderr, "brisklet-mvi: %s\n", written.Error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace brisklet
