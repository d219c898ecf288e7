#include "tools/brisklet-mvi/mvi_info.h"

#include <cstdio>

namespace brisklet {

namespace {

int64_t Area(const RecordRect& r) { return int64_t{r.Width} * r.Height; }

std::string Printf(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string RectText(const RecordRect& r) {
  return Printf("%d x %d at %d, %d", r.Width, r.Height, r.Left, r.Top);
}

std::string RectJson(const RecordRect& r) {
  return Printf("{\"left\": %d, \"top\": %d, \"width\": %d, \"height\": %d}", r.Left, r.Top,
                r.Width, r.Height);
}

// A JSON string: quotes, backslashes and control bytes escaped; other bytes
// pass as they are, so a UTF-8 file name stays readable.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += Printf("\\u%04x", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

MovieSummary SummarizeMovie(const MovieContents& movie) {
  MovieSummary s;
  s.Width = movie.Header.Width;
  s.Height = movie.Header.Height;
  s.FrameDelayCode = movie.Header.FrameDelayCode;
  s.TickMs = s.FrameDelayCode * 7 / 2;
  s.RecordMs = 2 * s.TickMs;
  s.Records = static_cast<int64_t>(movie.Records.size());
  s.Bytes = static_cast<int64_t>(movie.Bytes.size());
  s.PlayMs = s.Records * s.RecordMs;
  if (movie.Records.empty()) return s;

  int64_t widths = 0, heights = 0, areas = 0;
  s.Smallest = s.Largest = movie.Records.front().Rect;
  for (const FrameRecordView& record : movie.Records) {
    const RecordRect& r = record.Rect;
    if (r.Left == 0 && r.Top == 0 && r.Width == s.Width && r.Height == s.Height) {
      ++s.WholePictureRecords;
    }
    if (Area(r) < Area(s.Smallest)) s.Smallest = r;
    if (Area(r) > Area(s.Largest)) s.Largest = r;
    widths += r.Width;
    heights += r.Height;
    areas += Area(r);
  }
  const auto n = static_cast<double>(s.Records);
  s.MeanWidth = static_cast<double>(widths) / n;
  s.MeanHeight = static_cast<double>(heights) / n;
  s.MeanArea = static_cast<double>(areas) / n;
  s.LastCut = movie.Records.back().Cut;
  return s;
}

std::string FormatInfoText(const std::string& path, const MovieSummary& s) {
  std::string out;
  out += "file:          " + path + "\n";
  out += Printf("picture:       %d x %d pixels\n", s.Width, s.Height);
  out += Printf("frame delay:   %d (a tick of %d ms, one record per %d ms)\n", s.FrameDelayCode,
                s.TickMs, s.RecordMs);
  out += Printf("records:       %lld\n", static_cast<long long>(s.Records));
  out += Printf("play time:     %lld.%03lld s\n", static_cast<long long>(s.PlayMs / 1000),
                static_cast<long long>(s.PlayMs % 1000));
  out += Printf("whole picture: %lld records\n", static_cast<long long>(s.WholePictureRecords));
  if (s.Records > 0) {
    out += "smallest:      " + RectText(s.Smallest) + "\n";
    out += "largest:       " + RectText(s.Largest) + "\n";
    out +=
        Printf("mean:          %.1f x %.1f (%.1f pixels)\n", s.MeanWidth, s.MeanHeight, s.MeanArea);
  }
  out += Printf("bytes:         %lld\n", static_cast<long long>(s.Bytes));
  out += std::string("last record:   ") +
         (s.Records == 0 ? "none"
          : s.LastCut    ? "cut after subframe 2"
                         : "whole") +
         "\n";
  return out;
}

std::string FormatInfoJson(const std::string& path, const MovieSummary& s) {
  const bool any = s.Records > 0;
  std::string out = "{";
  out += "\"file\": " + JsonString(path);
  out += Printf(", \"width\": %d, \"height\": %d", s.Width, s.Height);
  out += Printf(", \"frame_delay_code\": %d, \"tick_ms\": %d, \"record_ms\": %d", s.FrameDelayCode,
                s.TickMs, s.RecordMs);
  out += Printf(", \"records\": %lld", static_cast<long long>(s.Records));
  out += Printf(", \"play_time_ms\": %lld", static_cast<long long>(s.PlayMs));
  out += Printf(", \"whole_picture_records\": %lld", static_cast<long long>(s.WholePictureRecords));
  out += ", \"smallest_rect\": " + (any ? RectJson(s.Smallest) : std::string("null"));
  out += ", \"largest_rect\": " + (any ? RectJson(s.Largest) : std::string("null"));
  out += any ? Printf(", \"mean_rect\": {\"width\": %.3f, \"height\": %.3f, \"area\": %.3f}",
                      s.MeanWidth, s.MeanHeight, s.MeanArea)
             : std::string(", \"mean_rect\": null");
  out += Printf(", \"bytes\": %lld", static_cast<long long>(s.Bytes));
  out += std::string(", \"last_record_cut\": ") + (s.LastCut ? "true" : "false");
  return out + "}\n";
}

}  // namespace brisklet
