// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's fuzz target. Besides not crashing, the reader must keep its
// word: a good parse covers the file exactly with records back to back, a
// fault lies inside the file and after the records read before it, and a
// stream that gets the bytes in pieces reads what the parse in memory reads,
// and so do the thumbnail's two walks.
#include "fuzz/movie_reader_fuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "moviefile/movie_format.h"
#include "moviefile/movie_reader.h"
#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/mvi_info.h"
#include "tools/brisklet-mvi/mvi_render.h"
#include "tools/brisklet-mvi/mvi_thumbnail.h"

namespace brisklet {

namespace {

// Walks the records with a running offset that starts at 16, just after the header, and grows by
// each record's length. After the loop that offset is the end of the last record read, which the
// checks on the verdict below rely on.
const char* CheckRecords(const MovieContents& movie, const ReadResult& r) {
  const auto size = static_cast<int64_t>(movie.Bytes.size());
  int64_t expected = kMovieHeaderSize;
  for (size_t i = 0; i < movie.Records.size(); ++i) {
    const FrameRecordView& v = movie.Records[i];
    const RecordRect& rect = v.Rect;
    if (v.Offset != expected) return "records are not back to back";
    // Both far edges are sums, so in a movie 96 pixels wide a rectangle at left 88 may be 8 wide
    // but not 16.
    if (rect.Left % 8 != 0 || rect.Width % 8 != 0 || rect.Width < 8 || rect.Top % 2 != 0 ||
        rect.Height % 2 != 0 || rect.Height < 2 || rect.Left + rect.Width > movie.Header.Width ||
        rect.Top + rect.Height > movie.Header.Height) {
      return "a rectangle breaks the rules yet was read";
    }
    if (v.SubframeBytes != rect.Width / 8 * rect.Height) return "wrong subframe size";
    if (v.Cut && i + 1 != movie.Records.size()) return "a cut record before the last";
    // A cut record holds two subframes instead of four: for a whole 96 by 80 picture, 960 bytes a
    // subframe, that is 1924 bytes instead of 3844.
    const int64_t length = kRectPrefixSize + (v.Cut ? 2 : 4) * int64_t{v.SubframeBytes};
    for (int k = 0; k < 4; ++k) {
      const bool present = k < 2 || !v.Cut;
      if ((v.Subframe[k] != nullptr) != present) return "subframe pointers do not match Cut";
      // The pointers must lead into movie.Bytes itself, not to equal bytes elsewhere, so that
      // buffer may not be resized while the records are in use.
      if (present &&
          v.Subframe[k] != movie.Bytes.data() + v.Offset + kRectPrefixSize + k * v.SubframeBytes) {
        return "a subframe points at the wrong bytes";
      }
    }
    expected += length;
  }
  // A header with no records passes too: the loop adds nothing, and 16 must then be the whole
  // size.
  if (r.ok() && expected != size) return "a good parse does not end at the end of the file";
  if (!r.ok() && r.Error != ReadError::TooLarge) {
    if (r.Offset < 0 || r.Offset > size) return "fault offset outside the file";
    // A fault with a negative record number is exempt, because the running offset is 16 even when
    // no record was read.
    if (r.Record >= 0 && r.Offset < expected) return "fault offset before its record";
    // A number equal to the count is accepted: counted from 0, it is the record after the last one
    // read.
    if (r.Record > static_cast<int64_t>(movie.Records.size())) return "fault record number too big";
  }
  return nullptr;
}

// Piece sizes for the stream, from the input itself: 1 to 64 bytes, now
// and then a large one, so that records and prefixes are cut anywhere.
struct Pieces {
  uint32_t State;
  // The step wraps modulo 2^32, and the upper half is used because the low bits of such a
  // generator repeat quickly. An r of 35 gives 36 bytes, an r of 32 gives 4096. The result is
  // never 0, so a source built on it gives 0 bytes only when it has no room or no data left.
  size_t Next() {
    State = State * 1103515245u + 12345u;
    const uint32_t r = State >> 16;
    return r % 16 == 0 ? 4096 : 1 + r % 64;
  }
};

// Reads the input again through a stream, in step with the records of the parse in memory, which
// serve as the reference. Each record is compared as it arrives, the verdict and the wording of a
// fault at the end.
const char* CheckStream(const uint8_t* data, size_t size, const MovieContents& movie,
                        const ReadResult& parsed) {
  // The seed depends on the input alone, so a failing input is cut at the same places when it is
  // replayed. An empty input has no middle byte to read.
  Pieces pieces{static_cast<uint32_t>(size) * 2654435761u + (size > 0 ? data[size / 2] : 0u)};
  size_t at = 0;
  // One stream for every input, as a program that reads movie after movie
  // would keep it: its buffer is not made anew each time.
  static MovieStream stream;
  // The source refers to this call's locals while the stream is static, so each call must start
  // the stream anew before it reads from it.
  ReadResult r = StartMovieStream(stream, [&](uint8_t* into, size_t room) -> int64_t {
    const size_t n = std::min({room, pieces.Next(), size - at});
    std::memcpy(into, data + at, n);
    at += n;
    return static_cast<int64_t>(n);
  });
  size_t records = 0;
  MovieSummary summary = StartSummary(stream.Header);
  while (r.ok()) {
    FrameRecordView record;
    bool more = false;
    r = NextMovieRecord(stream, record, more);
    // Leaves r as the last verdict, good or bad, for the comparison after the loop.
    if (!r.ok() || !more) break;
    // Has to come before the indexing below, which would otherwise run past the parse's records.
    if (records >= movie.Records.size()) return "the stream reads a record the parse does not";
    const FrameRecordView& want = movie.Records[records];
    if (record.Offset != want.Offset || record.Cut != want.Cut ||
        record.SubframeBytes != want.SubframeBytes || record.Rect.Left != want.Rect.Left ||
        record.Rect.Top != want.Rect.Top || record.Rect.Width != want.Rect.Width) {
      return "the stream reads another record than the parse";
    }
    for (int k = 0; k < 4; ++k) {
      // Presence is compared first, so that memcmp gets either two real pointers or is not called.
      // The bytes are compared rather than the addresses, as the two readers hold them in
      // different places.
      if ((record.Subframe[k] == nullptr) != (want.Subframe[k] == nullptr)) {
        return "the stream's record has other subframes";
      }
      if (record.Subframe[k] != nullptr &&
          std::memcmp(record.Subframe[k], want.Subframe[k], want.SubframeBytes) != 0) {
        return "the stream's subframe bytes differ";
      }
    }
    AddToSummary(summary, record);
    ++records;
  }
  if (r.Error != parsed.Error || r.Offset != parsed.Offset || r.Record != parsed.Record) {
    return "the stream's verdict differs from the parse's";
  }
  // Together with the check inside the loop this pins the count from both sides.
  if (records != movie.Records.size()) return "the stream reads fewer records than the parse";
  if (!r.ok()) {
    const ByteWindow bytes = FaultWindow(stream);
    // For a file that ends too early the kept bytes must run to the end of the file; for other
    // faults it is enough that they start no later than the fault.
    const bool atTheEnd = EndsInsideARecord(r) || r.Error == ReadError::HeaderCut;
    if (bytes.Offset > r.Offset || (atTheEnd && bytes.End() != static_cast<int64_t>(size))) {
      return "the bytes kept at a fault do not reach from it to the end";
    }
    if (DescribeFault(r, stream.Header, bytes, static_cast<int64_t>(size)) !=
        DescribeFault(movie, parsed, static_cast<int64_t>(size))) {
      return "the stream's fault is told in other words";
    }
  }
  if (summary.Records != static_cast<int64_t>(records)) return "the summary miscounts";
  return nullptr;
}

// The thumbnail walks the movie twice, the bytes coming in pieces: its
// verdict is the parse's (or the first record's check, which it makes as it
// reads), and its canvas the one after the record a tenth of the way in.
const char* CheckThumbnail(const uint8_t* data, size_t size, const MovieContents& movie,
                           const ReadResult& parsed) {
  Pieces pieces{static_cast<uint32_t>(size) * 40503u + 7u};
  // Each source keeps its own position but draws from the shared piece sizes, so a later walk is
  // cut at other places than the first.
  auto from = [&](int64_t offset) -> MovieByteSource {
    return [&, at = static_cast<size_t>(offset)](uint8_t* into, size_t room) mutable -> int64_t {
      // The clamp makes a source opened past the end give 0 bytes; without it the unsigned
      // subtraction would wrap to a huge count.
      const size_t n = std::min({room, pieces.Next(), size - std::min(at, size)});
      std::memcpy(into, data + at, n);
      at += n;
      return static_cast<int64_t>(n);
    };
  };
  MovieStream stream;
  ReadResult r = StartMovieStream(stream, from(0));
  SubframeCanvas canvas;
  int64_t records = 0;
  if (r.ok()) r = FindThumbnailCanvas(stream, from, canvas, records);
  ReadResult want = parsed;
  // A bad first record outranks any fault the parse found, since it is met earlier in the walk:
  // with a bad first record and a cut third one, the first is reported.
  if (!movie.Records.empty()) {
    const ReadResult first = ValidateFirstRecord(movie.Header, movie.Records.front());
    if (!first.ok()) want = first;
  }
  if (r.Error != want.Error || r.Offset != want.Offset || r.Record != want.Record) {
    return "the thumbnail's verdict differs from the parse's";
  }
  if (!r.ok()) return nullptr;
  if (records != static_cast<int64_t>(movie.Records.size())) return "the thumbnail miscounts";
  if (records == 0) return nullptr;
  SubframeCanvas expected;
  StartCanvas(expected, movie.Header);
  // The bound is inclusive: for index 2, records 0, 1 and 2 are applied, because a record changes
  // the canvas the earlier ones left.
  for (size_t i = 0; i <= ThumbnailRecord(movie.Records.size()); ++i) {
    ApplyFrameRecord(expected, movie.Records[i]);
  }
  for (int k = 0; k < 4; ++k) {
    if (canvas.Plane[k] != expected.Plane[k]) return "the thumbnail shows another picture";
  }
  return nullptr;
}

}  // namespace

// Parses once in memory and holds the other ways of reading against that result. CheckRecords goes
// first, because the later checks take these records as correct.
const char* FuzzMovieReader(const uint8_t* data, size_t size) {
  MovieContents movie;
  movie.Bytes.assign(data, data + size);
  const ReadResult r = ParseMovie(movie);
  if (const char* broken = CheckRecords(movie, r)) return broken;
  if (const char* broken = CheckStream(data, size, movie, r)) return broken;
  if (const char* broken = CheckThumbnail(data, size, movie, r)) return broken;
  const int64_t fileSize = static_cast<int64_t>(size);
  if (!r.ok()) {
    if (DescribeFault(movie, r, fileSize).empty()) return "a fault without words";
    return nullptr;
  }
  const ReadResult v = ValidateMovie(movie);
  // A movie that parses may still fail validation, which breaks no promise. The text is dropped
  // here: the call is made only to run the code on this input.
  if (!v.ok()) DescribeFault(movie, v, fileSize);
  DescribeCutWarning(movie);
  const MovieSummary summary = SummarizeMovie(movie);
  if (summary.Records != static_cast<int64_t>(movie.Records.size())) return "summary miscounts";
  FormatInfoJson("fuzz", summary);

  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  for (const FrameRecordView& record : movie.Records) {
    // Records are applied even if validation failed, since each rectangle that was read must fit
    // the canvas.
    if (!ApplyFrameRecord(canvas, record)) return "a record read could not be applied";
  }
  RenderOptions options;
  options.Scale = 1;
  options.Outline = true;
  options.Subframes = size % 2 == 1;
  // A movie without records has no last rectangle to pass on.
  const RecordRect* last = movie.Records.empty() ? nullptr : &movie.Records.back().Rect;
  const IndexedImage image = ComposeFrame(canvas, last, options);
  for (const uint8_t p : image.Pixels) {
    if (p >= kPaletteSize) return "a pixel outside the palette";
  }
  return nullptr;
}

}  // namespace brisklet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const char* broken = brisklet::FuzzMovieReader(data, size)) {
    std::fprintf(stderr, "reader broke its word: %s\n", broken);
    // Aborting makes libFuzzer report the input as a crash and keep it.
    std::abort();
  }
  return 0;
}
