// SPDX-License-Identifier: GPL-3.0-or-later
// What brisklet-mvi info and check say about a movie file the page has
// opened, in the same words: the same stream reader walks its records, and
// the same summary and fault texts tell the outcome. The file is never held
// whole: the page hands it over a piece at a time and the walk goes on as far
// as the pieces reach, so a movie of several GB is looked at in the memory of
// a small one. The player keeps the subframe canvas at every
// kCheckpointEvery-th record of that walk, and reads the records of a
// picture from the file when it is asked for.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "moviefile/movie_reader.h"
#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/mvi_info.h"
#include "tools/brisklet-mvi/mvi_render.h"

// Up to size bytes of the file from offset into into, through the page's
// Module.readMoviePiece (a worker can read a file while it waits); how many,
// 0 past its end, -1 when the file cannot be read. The player reads so.
EM_JS(double, ReadMoviePiece, (double offset, uint8_t* into, double size), {
  const piece = Module.readMoviePiece(offset, size);
  if (!piece) return -1;
  HEAPU8.set(piece, into);
  return piece.length;
});

namespace brisklet {
namespace {

// The outcome of the last info or check: what the tool prints on standard
// output (for info, as text and as JSON) and on standard error, and its exit
// status.
struct Said {
  std::string Out, Json, Err;
  int Status = 0;
} said;

// Reads up to size bytes at offset, going on after a short piece.
int64_t ReadFileBytes(int64_t offset, uint8_t* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    const double n = ReadMoviePiece(static_cast<double>(offset) + static_cast<double>(got),
                                    into + got, static_cast<double>(size - got));
    if (n < 0) {
      errno = EIO;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

// A walk of the page's file through the stream reader, fed a piece at a
// time. The page reads ahead and waits between pieces, as a browser frees the
// pieces read only then; the walk goes on while the bytes handed over reach
// past the longest record, so the stream never asks for a byte not yet there.
struct PageWalk {
  MovieStream Stream;
  int64_t FileSize = 0;
  std::vector<uint8_t> Handed;  // bytes handed over, the stream having read those before Taken
  size_t Taken = 0;
  int64_t Fed = 0;          // file bytes handed over so far
  bool Unreadable = false;  // the page could not read the file on from Fed
  bool Started = false;     // the header has been asked for
  bool HeaderRead = false;  // and read
  bool Done = false;
  ReadResult Result;  // of the header, then of the walk
  std::function<void()> SeeHeader;
  std::function<bool(const FrameRecordView&)> See;  // false ends the walk
};
std::unique_ptr<PageWalk> walk;

int64_t TakeHanded(PageWalk& w, uint8_t* into, size_t want) {
  const size_t n = std::min(want, w.Handed.size() - w.Taken);
  if (n == 0 && w.Unreadable) {
    errno = EIO;
    return -1;
  }
  std::memcpy(into, w.Handed.data() + w.Taken, n);
  w.Taken += n;
  return static_cast<int64_t>(n);
}

// Whether the stream's next read stays within the bytes handed over: it
// reads at most one record from Position, or up to the file's end.
bool Ready(const PageWalk& w) {
  return w.Unreadable || w.Fed >= w.FileSize || w.Fed - w.Stream.Position >= kMaxRecordSize;
}

// Walks on as far as the bytes handed over allow.
void WalkOn(PageWalk& w) {
  // As the tool opens a file: one past the cap is refused before a byte is read.
  if (!w.Started && w.FileSize > kMaxMovieFileSize) {
    w.Started = w.Done = true;
    w.Result = ReadResult{ReadError::TooLarge, kMaxMovieFileSize, -1};
  }
  while (!w.Done && Ready(w)) {
    if (!w.Started) {
      w.Started = true;
      w.Stream.FileSize = w.FileSize;
      w.Result = StartMovieStream(
          w.Stream, [&w](uint8_t* into, size_t want) { return TakeHanded(w, into, want); });
      w.HeaderRead = w.Result.ok();
      if (w.HeaderRead) w.SeeHeader();
      w.Done = !w.Result.ok();
      continue;
    }
    FrameRecordView record;
    bool more = false;
    w.Result = NextMovieRecord(w.Stream, record, more);
    w.Done = !w.Result.ok() || !more || !w.See(record);
  }
}

void Warn(const std::string& name, const std::string& warning) {
  said.Err += name + ": warning: " + warning + "\n";
}

// As the tool's ReportReadFault: an end inside a record is a warning where
// the good records before it are shown.
bool ReportReadFault(const std::string& name, const ReadResult& fault,
                     const MovieHeaderInfo& header, const ByteWindow& bytes, int64_t fileSize,
                     int64_t goodRecords, bool showsGoodRecords) {
  const std::string text = DescribeFault(fault, header, bytes, fileSize);
  if (showsGoodRecords && EndsInsideARecord(fault)) {
    Warn(name, DescribeEndInsideARecord(text, goodRecords));
    return true;
  }
  said.Err += name + ": " + text + "\n";
  return false;
}

// Records between two kept canvases: a picture anywhere in the movie is at
// most this many records away from one. At the reader's cap on records the
// kept canvases take 4096 x 3840 bytes.
constexpr int64_t kCheckpointEvery = 512;
// The player reads the file in pieces of this size, at least a record each.
constexpr size_t kPlayPiece = size_t{64} << 10;
static_assert(kPlayPiece >= static_cast<size_t>(kMaxRecordSize));

// The canvas before record Number, which starts at Offset.
struct Checkpoint {
  int64_t Offset = 0;
  SubframeCanvas Canvas;
};

// The movie being played: what the walk of info learnt of it, and the canvas
// as the records up to Shown left it.
struct Played {
  MovieHeaderInfo Header;
  int64_t FileSize = 0;
  int64_t Records = 0;                  // that can be shown: every one before a fault
  std::vector<Checkpoint> Checkpoints;  // before records 0, kCheckpointEvery, ...
  SubframeCanvas Canvas;
  int64_t Shown = -1;          // the last record applied to Canvas
  int64_t NextOffset = 0;      // where record Shown + 1 starts
  RecordRect ShownRect;        // the rectangle of record Shown
  std::vector<uint8_t> Piece;  // file bytes from PieceOffset on
  int64_t PieceOffset = 0;
  std::vector<uint8_t> Rgba;
} played;

// Takes a record of the walk into the player's index.
void IndexForPlaying(const FrameRecordView& record) {
  if (played.Records % kCheckpointEvery == 0) {
    played.Checkpoints.push_back(Checkpoint{record.Offset, played.Canvas});
  }
  ApplyFrameRecord(played.Canvas, record);
  ++played.Records;
}

// The info or check under way: what it has found so far.
struct Inspection {
  bool Check = false;
  std::string Name;
  MovieSummary Summary;  // info
  ReadResult Validated;  // check: the first record's promises
} inspection;

void BeginInfo(PageWalk& w) {
  played = Played{};
  played.FileSize = w.FileSize;
  w.SeeHeader = [&w] {
    played.Header = w.Stream.Header;
    StartCanvas(played.Canvas, w.Stream.Header);
    inspection.Summary = StartSummary(w.Stream.Header);
  };
  w.See = [](const FrameRecordView& record) {
    AddToSummary(inspection.Summary, record);
    IndexForPlaying(record);
    return true;
  };
}

int EndInfo(const PageWalk& w) {
  const std::string& name = inspection.Name;
  const ReadResult& r = w.Result;
  if (!r.ok()) {
    const int64_t good = inspection.Summary.Records;
    if (!ReportReadFault(name, r, w.Stream.Header, FaultWindow(w.Stream), w.FileSize, good,
                         w.HeaderRead)) {
      return 1;
    }
    inspection.Summary.EndsInsideARecordAt = r.Offset;
  }
  inspection.Summary.Bytes = StreamBytesRead(w.Stream);
  said.Out = FormatInfoText(name, inspection.Summary);
  said.Json = FormatInfoJson(name, inspection.Summary);
  return 0;
}

void BeginCheck(PageWalk& w) {
  w.SeeHeader = [] {};
  w.See = [&w](const FrameRecordView& record) {
    const std::string& name = inspection.Name;
    if (w.Stream.Records == 1) inspection.Validated = ValidateFirstRecord(w.Stream.Header, record);
    if (!inspection.Validated.ok()) {
      const ByteWindow prefix{record.Subframe[0] - kRectPrefixSize, kRectPrefixSize, record.Offset};
      said.Err += name + ": " +
                  DescribeFault(inspection.Validated, w.Stream.Header, prefix, w.FileSize) + "\n";
      return false;
    }
    if (record.Cut) Warn(name, DescribeCutWarning(record.Offset, w.Stream.Records - 1));
    return true;
  };
}

int EndCheck(const PageWalk& w) {
  const std::string& name = inspection.Name;
  if (!inspection.Validated.ok()) return 1;
  if (!w.Result.ok()) {
    ReportReadFault(name, w.Result, w.Stream.Header, FaultWindow(w.Stream), w.FileSize, 0, false);
    return 1;
  }
  said.Out = name + ": good movie, " + std::to_string(w.Stream.Header.Width) + " x " +
             std::to_string(w.Stream.Header.Height) + ", " + std::to_string(w.Stream.Records) +
             " records\n";
  return 0;
}

// Record number, which starts at offset, read from the file: a piece from
// the record on, unless the piece held already reaches the record's largest
// end (or the file's end, so that a cut last record is read as cut).
bool ReadPlayedRecord(int64_t offset, int64_t number, FrameRecordView& record, int64_t& next) {
  const int64_t end = std::min(played.FileSize, offset + kMaxRecordSize);
  if (offset < played.PieceOffset ||
      end > played.PieceOffset + static_cast<int64_t>(played.Piece.size())) {
    played.Piece.resize(
        static_cast<size_t>(std::min<int64_t>(kPlayPiece, played.FileSize - offset)));
    const int64_t got = ReadFileBytes(offset, played.Piece.data(), played.Piece.size());
    played.Piece.resize(got > 0 ? static_cast<size_t>(got) : 0);
    played.PieceOffset = offset;
  }
  size_t after = 0;
  const ReadResult r = ReadFrameRecord(played.Piece.data(), played.Piece.size(),
                                       static_cast<size_t>(offset - played.PieceOffset), number,
                                       played.Header, record, after);
  next = played.PieceOffset + static_cast<int64_t>(after);
  return r.ok();
}

// The canvas after record index: onward from the one shown when no kept
// canvas lies between, else from the kept canvas before it.
bool ShowRecord(int64_t index) {
  const int64_t kept = index / kCheckpointEvery;
  if (played.Shown < 0 || played.Shown > index || played.Shown < kept * kCheckpointEvery - 1) {
    const Checkpoint& c = played.Checkpoints[static_cast<size_t>(kept)];
    played.Canvas = c.Canvas;
    played.Shown = kept * kCheckpointEvery - 1;
    played.NextOffset = c.Offset;
  }
  while (played.Shown < index) {
    FrameRecordView record;
    int64_t next = 0;
    if (!ReadPlayedRecord(played.NextOffset, played.Shown + 1, record, next)) {
      played.Shown = -1;  // the file changed under the player: start again next time
      return false;
    }
    ApplyFrameRecord(played.Canvas, record);
    played.ShownRect = record.Rect;
    played.NextOffset = next;
    ++played.Shown;
  }
  return true;
}

void ToRgba(const IndexedImage& image, const Palette& palette) {
  played.Rgba.resize(image.Pixels.size() * 4);
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const Rgb c = palette[image.Pixels[i]];
    played.Rgba[4 * i] = c.R, played.Rgba[4 * i + 1] = c.G, played.Rgba[4 * i + 2] = c.B;
    played.Rgba[4 * i + 3] = 255;
  }
}

}  // namespace
}  // namespace brisklet

using namespace brisklet;

extern "C" {

// Begins info or check of the page's file of size bytes, named name as the
// tool's file argument. The page then hands the file over in order, a piece
// at a time (bw_walk_room, bw_walk_fed), while bw_walk_on asks for more, and
// bw_inspect_end gives the exit status, with bw_said_out (info: bw_said_json
// too) and bw_said_err. Info also readies the player for the file.
EMSCRIPTEN_KEEPALIVE void bw_inspect_begin(const char* command, const char* name, double size) {
  said = Said{};
  inspection = Inspection{};
  inspection.Check = std::strcmp(command, "check") == 0;
  inspection.Name = name;
  walk = std::make_unique<PageWalk>();
  walk->FileSize = static_cast<int64_t>(size);
  if (inspection.Check) {
    BeginCheck(*walk);
  } else {
    BeginInfo(*walk);
  }
}

// Walks on as far as the pieces handed over reach: 1 when it wants the next
// piece of the file, 0 when it has come to its end.
EMSCRIPTEN_KEEPALIVE int bw_walk_on() {
  WalkOn(*walk);
  return walk->Done ? 0 : 1;
}

// Room for the next size bytes of the file, after those handed over.
EMSCRIPTEN_KEEPALIVE uint8_t* bw_walk_room(double size) {
  PageWalk& w = *walk;
  w.Handed.erase(w.Handed.begin(), w.Handed.begin() + static_cast<std::ptrdiff_t>(w.Taken));
  w.Taken = 0;
  const size_t at = w.Handed.size();
  w.Handed.resize(at + static_cast<size_t>(size));
  return w.Handed.data() + at;
}

// The room holds size bytes of the file (fewer than asked at its end), or
// -1: the file could not be read on.
EMSCRIPTEN_KEEPALIVE void bw_walk_fed(double asked, double size) {
  PageWalk& w = *walk;
  const auto got = static_cast<int64_t>(std::max(size, 0.0));
  w.Handed.resize(w.Handed.size() - static_cast<size_t>(asked) + static_cast<size_t>(got));
  w.Fed += got;
  if (size < 0 || got == 0) w.Unreadable = true;
}

EMSCRIPTEN_KEEPALIVE int bw_inspect_end() {
  said.Status = inspection.Check ? EndCheck(*walk) : EndInfo(*walk);
  walk.reset();
  return said.Status;
}
EMSCRIPTEN_KEEPALIVE const char* bw_said_out() { return said.Out.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* bw_said_json() { return said.Json.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* bw_said_err() { return said.Err.c_str(); }

// The records that the player can show, every one before a fault.
EMSCRIPTEN_KEEPALIVE double bw_play_records() { return static_cast<double>(played.Records); }
EMSCRIPTEN_KEEPALIVE int bw_play_width() { return played.Header.Width; }
EMSCRIPTEN_KEEPALIVE int bw_play_height() { return played.Header.Height; }

// The picture after record index as RGBA, Width by Height (one pixel a movie
// pixel): subframe -1 the blend, 0..3 that subframe alone; outline draws the
// record's rectangle. Null when the record cannot be read.
EMSCRIPTEN_KEEPALIVE const uint8_t* bw_play_picture(double index, int subframe, int outline) {
  const auto k = static_cast<int64_t>(index);
  if (k < 0 || k >= played.Records || !ShowRecord(k)) return nullptr;
  RenderOptions options;
  options.Scale = 1;
  options.Outline = outline != 0;
  const IndexedImage image =
      subframe < 0 ? ComposeFrame(played.Canvas, &played.ShownRect, options)
                   : ComposeSubframe(played.Canvas, subframe, &played.ShownRect, options);
  ToRgba(image, MakePalette(options.Weights));
  return played.Rgba.data();
}

// How long subframe (0..3) stays on the display within its tick, in shares
// of the tick: the preview's weights.
EMSCRIPTEN_KEEPALIVE double bw_subframe_share(int subframe) {
  const SubframeWeights w;
  const double first = w.First, second = w.Second;
  return (subframe % 2 == 0 ? first : second) / (first + second);
}

}  // extern "C"
