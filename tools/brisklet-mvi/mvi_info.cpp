// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/mvi_info.h"

#include "moviefile/movie_format.h"
#include "tools/brisklet-mvi/formatted.h"

namespace brisklet {

namespace {

// Gathers the figures of a movie and writes them as aligned text or as one JSON object.
// StartSummary has to come first, because AddToSummary compares each record with the picture size
// and multiplies by the RecordMs set there; AddToSummary then takes the records in file order.
// SummarizeMovie runs both over a movie in memory and adds Bytes. EndsInsideARecordAt and
// BeingWritten keep their defaults through all three, so they have to be set separately before
// formatting.
int64_t Area(const RecordRect& r) { return int64_t{r.Width} * r.Height; }

std::string RectText(const RecordRect& r) {
  return Printf("%d x %d at %d, %d", r.Width, r.Height, r.Left, r.Top);
}

std::string RectJson(const RecordRect& r) {
  return Printf("{\"left\": %d, \"top\": %d, \"width\": %d, \"height\": %d}", r.Left, r.Top,
                r.Width, r.Height);
}

// The length of the well-formed UTF-8 sequence at text[i] (not an overlong
// form, a surrogate or past U+10FFFF), or 0 when there is none.
size_t Utf8Length(const std::string& text, size_t i) {
  // char may be signed, and a byte such as 0xC3 would then be negative and fail the range tests
  // below.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only start overlong forms of
  // ASCII, so two-byte leads begin at 0xC2.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    // E0 A0 80 is U+0800, the first character that needs three bytes; a smaller second byte would
    // be an overlong form.
    if (b == 0xE0) low = 0xA0;
    // ED 9F BF is U+D7FF; from ED A0 on come the surrogates.
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    // F0 90 80 80 is U+10000, the first character that needs four bytes.
    if (b == 0xF0) low = 0x90;
    // F4 8F BF BF is U+10FFFF, the last code point.
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Has to come before the later bytes are read: a sequence cut off by the end of the text counts
  // as malformed.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      out += Printf("\\u%04x", u);
    } else if (u >= 0x80) {
      // A file name is bytes, and JSON text is Unicode: a byte that is not
      // part of good UTF-8 becomes the replacement character.
      const size_t length = Utf8Length(text, i);
      if (length == 0) {
        out += "\\ufffd";
        // Steps over one byte only, so the next is judged afresh: E2 82 41 gives two replacement
        // characters and then "A".
        ++i;
        continue;
      }
      out.append(text, i, length);
      i += length;
      continue;
    } else {
      out += c;
    }
    ++i;
  }
  return out + "\"";
}

namespace {}  // namespace

MovieSummary StartSummary(const MovieHeaderInfo& header) {
  MovieSummary s;
  s.Width = header.Width;
  s.Height = header.Height;
  s.FrameDelayCode = header.FrameDelayCode;
  s.TickMs = TickMilliseconds(s.FrameDelayCode);
  s.RecordMs = RecordMilliseconds(s.FrameDelayCode);
  return s;
}

void AddToSummary(MovieSummary& s, const FrameRecordView& record) {
  const RecordRect& r = record.Rect;
  // The first record seeds both extremes, so this must run before Records is raised. The strict
  // comparisons below then keep the earlier record when areas are equal.
  if (s.Records == 0) s.Smallest = s.Largest = r;
  ++s.Records;
  if (r.Left == 0 && r.Top == 0 && r.Width == s.Width && r.Height == s.Height) {
    ++s.WholePictureRecords;
  }
  if (Area(r) < Area(s.Smallest)) s.Smallest = r;
  if (Area(r) > Area(s.Largest)) s.Largest = r;
  s.WidthSum += r.Width;
  s.HeightSum += r.Height;
  s.AreaSum += Area(r);
  // Records is at least 1 here, so the divisions are sound. The means are worked out again from
  // the whole-number sums each time, so rounding does not build up and the summary is complete
  // after every record.
  const auto n = static_cast<double>(s.Records);
  s.MeanWidth = static_cast<double>(s.WidthSum) / n;
  s.MeanHeight = static_cast<double>(s.HeightSum) / n;
  s.MeanArea = static_cast<double>(s.AreaSum) / n;
  // A cut record counts with its full time: 8 records of 126 ms make 1008 ms whether or not the
  // last is cut.
  s.PlayMs = s.Records * s.RecordMs;
  // Overwritten by each record, so the value left at the end is that of the last one.
  s.LastCut = record.Cut;
}

MovieSummary SummarizeMovie(const MovieContents& movie) {
  MovieSummary s = StartSummary(movie.Header);
  for (const FrameRecordView& record : movie.Records) AddToSummary(s, record);
  s.Bytes = static_cast<int64_t>(movie.Bytes.size());
  return s;
}

std::string FormatInfoText(const std::string& path, const MovieSummary& s) {
  std::string out;
  out += "file:          " + path + "\n";
  out += Printf("picture:       %d x %d pixels\n", s.Width, s.Height);
  out += Printf("frame delay:   %d (a tick of %d ms, one record per %d ms)\n", s.FrameDelayCode,
                s.TickMs, s.RecordMs);
  out += Printf("records:       %lld\n", static_cast<long long>(s.Records));
  // The remainder is padded to three digits: 1008 ms prints as "1.008 s", not "1.8 s".
  out += Printf("play time:     %lld.%03lld s\n", static_cast<long long>(s.PlayMs / 1000),
                static_cast<long long>(s.PlayMs % 1000));
  out += Printf("whole picture: %lld records\n", static_cast<long long>(s.WholePictureRecords));
  // Without records the rectangles and means hold only their defaults, so these lines are left
  // out.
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
  // -1 means that the file does not end inside a record; 0 and up is a byte offset.
  if (s.EndsInsideARecordAt >= 0) {
    out += Printf("then:          the file ends inside a record at byte %lld\n",
                  static_cast<long long>(s.EndsInsideARecordAt));
  }
  if (s.BeingWritten) out += "state:         still being written\n";
  return out;
}

std::string FormatInfoJson(const std::string& path, const MovieSummary& s) {
  // Unlike the text, the JSON keeps the same keys for every movie and writes null where there is
  // no value.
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
  // Also false for a movie without records, so a reader has to look at "records" to tell that from
  // a whole last record.
  out += std::string(", \"last_record_cut\": ") + (s.LastCut ? "true" : "false");
  out += s.EndsInsideARecordAt >= 0 ? Printf(", \"ends_inside_a_record_at\": %lld",
                                             static_cast<long long>(s.EndsInsideARecordAt))
                                    : std::string(", \"ends_inside_a_record_at\": null");
  out += std::string(", \"being_written\": ") + (s.BeingWritten ? "true" : "false");
  return out + "}\n";
}

}  // namespace brisklet
