// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/mvi_thumbnail.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/mvi_command_line.h"
#include "tools/brisklet-mvi/output_file.h"
#include "tools/brisklet-mvi/png_writer.h"
#include "util/same_file.h"

namespace brisklet {

namespace {

// The options of thumbnail, taking into cl.
std::vector<CommandOption> ThumbnailOptions(ThumbnailCommand& cl) {
  return {IntOption("--size", "N",
                    "the longer side at most N pixels (1 to 4096; 128 if not\n"
                    "given), enlarged by a whole factor so pixels stay sharp",
                    {1, kMaxThumbnailSize, 1}, [&](int32_t n) { cl.Size = n; })};
}

}  // namespace

std::string ThumbnailOptionUsage() {
  ThumbnailCommand unused;
  return MviOptionUsage(ThumbnailOptions(unused));
}

Result<ThumbnailCommand> ParseThumbnailArguments(const std::vector<std::string>& args) {
  ThumbnailCommand cl;
  std::vector<std::string> files;
  const Result<> parsed =
      ParseOptions(std::vector<std::string>(args.begin() + 1, args.end()), ThumbnailOptions(cl),
                   MviDialect("thumbnail"), [&](const std::string& word) -> Result<> {
                     files.push_back(word);
                     return {};
                   });
  if (!parsed) return Failure{parsed.Error()};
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

namespace {

// The walk that reads every record and checks the movie as check does.
ReadResult WalkWholeMovie(MovieStream& stream) {
  for (;;) {
    FrameRecordView record;
    bool more = false;
    const ReadResult r = NextMovieRecord(stream, record, more);
    if (!r.ok() || !more) return r;
    if (stream.Records == 1) {
      if (const ReadResult v = ValidateFirstRecord(stream.Header, record); !v.ok()) return v;
    }
  }
}

}  // namespace

ReadResult FindThumbnailCanvas(MovieStream& stream, const MovieBytesFrom& readFrom,
                               SubframeCanvas& canvas, int64_t& records) {
  records = 0;
  const ReadResult whole = WalkWholeMovie(stream);
  if (!whole.ok()) return whole;
  records = stream.Records;
  if (records == 0) return whole;
  // The records up to the one shown make the picture: a tenth of the movie
  // read again.
  const auto shown = static_cast<int64_t>(ThumbnailRecord(static_cast<size_t>(records)));
  if (const ReadResult r = StartMovieStream(stream, readFrom(0)); !r.ok()) return r;
  StartCanvas(canvas, stream.Header);
  while (stream.Records <= shown) {
    FrameRecordView record;
    bool more = false;
    const ReadResult r = NextMovieRecord(stream, record, more);
    if (!r.ok()) return r;
    // Shorter than the first walk found it: cut since.
    if (!more) return ReadResult{ReadError::RecordCut, stream.Position, stream.Records};
    ApplyFrameRecord(canvas, record);
  }
  return ReadResult{};
}

namespace {

// The bytes of an open file from offset on.
MovieByteSource FileBytesFrom(int fd, int64_t offset) {
  if (::lseek(fd, offset, SEEK_SET) != offset) {
    const int why = errno;
    return [why](uint8_t*, size_t) -> int64_t {
      errno = why;
      return -1;
    };
  }
  return [fd](uint8_t* into, size_t size) -> int64_t { return ::read(fd, into, size); };
}

// The canvas to show, or false once the fault is told.
bool ReadThumbnailCanvas(const ThumbnailCommand& cl, SubframeCanvas& canvas) {
  MovieStream stream;
  ReadResult fault = OpenMovieStream(stream, cl.Movie);
  auto tell = [&](const std::string& why) {
    std::fprintf(stderr, "brisklet-mvi: %s: %s\n", cl.Movie.c_str(), why.c_str());
    return false;
  };
  if (fault.ok() && stream.FileSize < 0) {
    return tell("it is a pipe or a device; a thumbnail reads the movie file twice");
  }
  int64_t records = 0;
  if (fault.ok()) {
    const int fd = stream.Fd;
    fault = FindThumbnailCanvas(
        stream, [fd](int64_t offset) { return FileBytesFrom(fd, offset); }, canvas, records);
  }
  if (fault.Error == ReadError::CannotOpen) {
    return tell(std::string("cannot read: ") + std::strerror(fault.SystemError));
  }
  if (!fault.ok()) {
    return tell(DescribeFault(fault, stream.Header, FaultWindow(stream), stream.FileSize));
  }
  if (records == 0) return tell("the movie has no records to show");
  return true;
}

}  // namespace

int RunThumbnail(const ThumbnailCommand& cl) {
  if (SameFile(cl.Output, cl.Movie)) {
    std::fprintf(stderr, "brisklet-mvi: %s is the movie; the thumbnail needs a file of its own\n",
                 cl.Output.c_str());
    return 1;
  }
  SubframeCanvas canvas;
  if (!ReadThumbnailCanvas(cl, canvas)) return 1;
  const IndexedImage image = ComposeThumbnail(canvas, cl.Size);
  const Result<std::vector<uint8_t>> png =
      EncodePalettePng(cl.Output, image, MakePalette(SubframeWeights{}));
  // A new output is made under a temporary name; one that a signal stops
  // is removed.
  RemoveTemporaryFilesOnSignal();
  const Result<> written =
      png ? WriteFileInPlace(cl.Output, png->data(), png->size()) : Failure{png.Error()};
  if (!written) {
    std::fprintf(stderr, "brisklet-mvi: %s\n", written.Error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace brisklet
