// SPDX-License-Identifier: GPL-3.0-or-later
// What brisklet-mvi info and check say about a movie the page holds in
// memory, in the same words: the same reader walks its records, and the same
// summary and fault texts tell the outcome. The player builds the subframe
// canvas record by record and composes its pictures as render does.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "moviefile/movie_reader.h"
#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/mvi_info.h"
#include "tools/brisklet-mvi/mvi_render.h"

namespace brisklet {
namespace {

// The outcome of the last info or check: what the tool prints on standard
// output and on standard error, and its exit status.
struct Said {
  std::string Out, Err;
  int Status = 0;
} said;

// A stream over bytes in memory, as a regular file of that size.
void OpenInMemory(MovieStream& stream, const uint8_t* data, size_t size, ReadResult& r) {
  stream.FileSize = static_cast<int64_t>(size);
  size_t at = 0;
  r = StartMovieStream(stream, [data, size, at](uint8_t* into, size_t want) mutable -> int64_t {
    const size_t n = std::min(want, size - at);
    std::memcpy(into, data + at, n);
    at += n;
    return static_cast<int64_t>(n);
  });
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

template <typename See>
ReadResult WalkMovie(MovieStream& stream, See see) {
  for (;;) {
    FrameRecordView record;
    bool more = false;
    const ReadResult r = NextMovieRecord(stream, record, more);
    if (!r.ok() || !more || !see(record)) return r;
  }
}

int Info(const std::string& name, const uint8_t* data, size_t size, bool json) {
  MovieStream stream;
  ReadResult r;
  OpenInMemory(stream, data, size, r);
  if (!r.ok()) {
    ReportReadFault(name, r, stream.Header, FaultWindow(stream), stream.FileSize, 0, false);
    return 1;
  }
  MovieSummary summary = StartSummary(stream.Header);
  r = WalkMovie(stream, [&](const FrameRecordView& record) {
    AddToSummary(summary, record);
    return true;
  });
  if (!r.ok()) {
    if (!ReportReadFault(name, r, stream.Header, FaultWindow(stream), stream.FileSize,
                         summary.Records, true)) {
      return 1;
    }
    summary.EndsInsideARecordAt = r.Offset;
  }
  summary.Bytes = StreamBytesRead(stream);
  said.Out = json ? FormatInfoJson(name, summary) : FormatInfoText(name, summary);
  return 0;
}

int Check(const std::string& name, const uint8_t* data, size_t size) {
  MovieStream stream;
  ReadResult r;
  OpenInMemory(stream, data, size, r);
  ReadResult validated;
  if (r.ok()) {
    r = WalkMovie(stream, [&](const FrameRecordView& record) {
      if (stream.Records == 1) validated = ValidateFirstRecord(stream.Header, record);
      if (!validated.ok()) {
        const ByteWindow prefix{record.Subframe[0] - kRectPrefixSize, kRectPrefixSize,
                                record.Offset};
        said.Err +=
            name + ": " + DescribeFault(validated, stream.Header, prefix, stream.FileSize) + "\n";
        return false;
      }
      if (record.Cut) Warn(name, DescribeCutWarning(record.Offset, stream.Records - 1));
      return true;
    });
  }
  if (!validated.ok()) return 1;
  if (!r.ok()) {
    ReportReadFault(name, r, stream.Header, FaultWindow(stream), stream.FileSize, 0, false);
    return 1;
  }
  said.Out = name + ": good movie, " + std::to_string(stream.Header.Width) + " x " +
             std::to_string(stream.Header.Height) + ", " + std::to_string(stream.Records) +
             " records\n";
  return 0;
}

// The movie being played: its bytes and records, and the canvas as the
// records up to Shown left it.
struct Played {
  MovieContents Movie;
  ReadResult Fault;
  SubframeCanvas Canvas;
  int64_t Shown = -1;
  std::vector<uint8_t> Rgba;
} played;

// The canvas after record index: onward from the one shown, or from the start.
void ShowRecord(int64_t index) {
  if (index < played.Shown) played.Shown = -1;
  if (played.Shown < 0) StartCanvas(played.Canvas, played.Movie.Header);
  for (int64_t k = played.Shown + 1; k <= index; ++k) {
    ApplyFrameRecord(played.Canvas, played.Movie.Records[static_cast<size_t>(k)]);
  }
  played.Shown = index;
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

// info (json 0 or 1) or check of size bytes at data, named name as the
// tool's file argument; the exit status, with bw_said_out and bw_said_err.
EMSCRIPTEN_KEEPALIVE int bw_inspect(const char* command, const char* name, const uint8_t* data,
                                    double size, int json) {
  said = Said{};
  const auto bytes = static_cast<size_t>(size);
  said.Status = std::strcmp(command, "check") == 0 ? Check(name, data, bytes)
                                                   : Info(name, data, bytes, json != 0);
  return said.Status;
}
EMSCRIPTEN_KEEPALIVE const char* bw_said_out() { return said.Out.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* bw_said_err() { return said.Err.c_str(); }

// Takes the movie's bytes (copied) for playing; the records that can be
// shown, every one before a fault.
EMSCRIPTEN_KEEPALIVE double bw_play_load(const uint8_t* data, double size) {
  played = Played{};
  played.Movie.Bytes.assign(data, data + static_cast<size_t>(size));
  played.Fault = ParseMovie(played.Movie);
  return static_cast<double>(played.Movie.Records.size());
}
EMSCRIPTEN_KEEPALIVE int bw_play_width() { return played.Movie.Header.Width; }
EMSCRIPTEN_KEEPALIVE int bw_play_height() { return played.Movie.Header.Height; }

// The picture after record index as RGBA, Width by Height (one pixel a movie
// pixel): subframe -1 the blend, 0..3 that subframe alone; outline draws the
// record's rectangle.
EMSCRIPTEN_KEEPALIVE const uint8_t* bw_play_picture(double index, int subframe, int outline) {
  const auto k = static_cast<int64_t>(index);
  if (k < 0 || k >= static_cast<int64_t>(played.Movie.Records.size())) return nullptr;
  ShowRecord(k);
  RenderOptions options;
  options.Scale = 1;
  options.Outline = outline != 0;
  const RecordRect& rect = played.Movie.Records[static_cast<size_t>(k)].Rect;
  const IndexedImage image = subframe < 0
                                 ? ComposeFrame(played.Canvas, &rect, options)
                                 : ComposeSubframe(played.Canvas, subframe, &rect, options);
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
