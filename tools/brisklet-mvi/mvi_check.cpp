#include "tools/brisklet-mvi/mvi_check.h"

#include <cstdio>

#include "moviefile/movie_format.h"

namespace brisklet {

namespace {

std::string Printf(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

long long L(int64_t v) { return static_cast<long long>(v); }

// The byte at offset, or -1 when the bytes read do not reach it.
int ByteAt(const MovieContents& movie, int64_t offset) {
  if (offset < 0 || static_cast<uint64_t>(offset) >= movie.Bytes.size()) return -1;
  return movie.Bytes[static_cast<size_t>(offset)];
}

// The part of a fault message that shows the numbers behind it.
std::string Detail(const MovieContents& movie, const ReadResult& f, int64_t fileSize) {
  const int b = ByteAt(movie, f.Offset);
  const MovieHeaderInfo& h = movie.Header;
  switch (f.Error) {
    case ReadError::TooLarge:
      return Printf("%lld bytes", L(fileSize));
    case ReadError::HeaderCut:
      return Printf("the file has %lld bytes", L(fileSize));
    case ReadError::BadSignature:
      return Printf("byte %lld is 0x%02X, not '%c'", L(f.Offset), b, kMovieSignature[f.Offset % 3]);
    case ReadError::BadHeaderByte: {
      static constexpr int kWanted[kMovieHeaderSize] = {'B', 'R', 'K', 1, 0, 0, 0, 0,
                                                        0,   16,  0,   0, 0, 0, 0, 0};
      return Printf("byte %lld is %d, not %d", L(f.Offset), b, kWanted[f.Offset % 16]);
    }
    case ReadError::BadWidth:
    case ReadError::BadHeight:
    case ReadError::BadFrameDelay:
      return Printf("byte %lld is %d", L(f.Offset), b);
    case ReadError::RectPrefixCut:
      return Printf("%lld bytes left of the 4", L(fileSize - f.Offset));
    case ReadError::BadRectLeft:
      return Printf("left %d", b);
    case ReadError::BadRectTop:
      return Printf("top %d", b);
    case ReadError::BadRectWidth:
      return Printf("width %d", b);
    case ReadError::BadRectHeight:
      return Printf("height %d", b);
    case ReadError::RectOutside: {
      // The offset names the rectangle byte that leaves the picture; whole
      // records are 4 + 4n bytes, so each starts a multiple of 4 past the header.
      const int64_t start = f.Offset - (f.Offset - kMovieHeaderSize) % 4;
      const int field = static_cast<int>(f.Offset - start);
      const int left = ByteAt(movie, start), top = ByteAt(movie, start + 1);
      switch (field) {
        case 0:
          return Printf("left %d, picture width %d", left, h.Width);
        case 1:
          return Printf("top %d, picture height %d", top, h.Height);
        case 2:
          return Printf("left %d + width %d > %d", left, b, h.Width);
        default:
          return Printf("top %d + height %d > %d", top, b, h.Height);
      }
    }
    case ReadError::RecordCut: {
      const int width = ByteAt(movie, f.Offset + 2), height = ByteAt(movie, f.Offset + 3);
      const int64_t n = int64_t{width / 8} * height;
      return Printf(
          "a %d x %d record takes %lld bytes (%lld when cut after subframe 2), "
          "%lld are left",
          width, height, L(4 + 4 * n), L(4 + 2 * n), L(fileSize - f.Offset));
    }
    case ReadError::TooManyRecords:
      return Printf("%lld records taken", L(kMaxMovieRecords));
    case ReadError::FirstRecordNotWhole: {
      const RecordRect& r = movie.Records.front().Rect;
      return Printf("%d x %d at %d, %d in a %d x %d picture", r.Width, r.Height, r.Left, r.Top,
                    h.Width, h.Height);
    }
    case ReadError::NoMemory:
      return Printf("%lld bytes", L(fileSize));
    case ReadError::None:
    case ReadError::CannotOpen:
      return {};
  }
  return {};
}

}  // namespace

std::string DescribeFault(const MovieContents& movie, const ReadResult& fault, int64_t fileSize) {
  std::string where = Printf("at byte %lld", L(fault.Offset));
  where += fault.Record < 0 ? std::string(" (header)") : Printf(" (record %lld)", L(fault.Record));
  std::string text = where + ": " + to_string(fault.Error);
  const std::string detail = Detail(movie, fault, fileSize);
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

std::string DescribeCutWarning(const MovieContents& movie) {
  if (movie.Records.empty() || !movie.Records.back().Cut) return {};
  const FrameRecordView& last = movie.Records.back();
  return Printf(
      "at byte %lld (record %lld): the last record ends after its subframe 2; "
      "the recording was killed between the two grabs of a pair",
      L(last.Offset), L(static_cast<int64_t>(movie.Records.size()) - 1));
}

}  // namespace brisklet
