// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/mvi_check.h"

#include "moviefile/movie_format.h"
#include "tools/brisklet-mvi/formatted.h"

namespace brisklet {

namespace {

// A count as printf's %lld takes it.
long long LongLong(int64_t v) { return static_cast<long long>(v); }

// The part of a fault message that shows the numbers behind it.
std::string Detail(const ReadResult& f, const MovieHeaderInfo& h, const ByteWindow& bytes,
                   int64_t fileSize) {
  // The byte the fault points at. Which field it is depends on the error, and cases about sizes do
  // not use it.
  const int b = bytes.At(f.Offset);
  switch (f.Error) {
    case ReadError::TooLarge:
      // A negative fileSize means that the size is not known, so no number can be given.
      return fileSize >= 0 ? Printf("%lld bytes", LongLong(fileSize)) : "the input goes on past it";
    case ReadError::HeaderCut:
      return Printf("the file has %lld bytes", LongLong(bytes.End()));
    case ReadError::BadSignature:
      // An offset inside the header is its own index into the fixed bytes; the remainder only
      // keeps the index below the header size.
      return Printf("byte %lld is 0x%02X, not '%c'", LongLong(f.Offset), b,
                    kFixedHeaderBytes[f.Offset % kMovieHeaderSize]);
    case ReadError::BadHeaderByte:
      return Printf("byte %lld is %d, not %d", LongLong(f.Offset), b,
                    kFixedHeaderBytes[f.Offset % kMovieHeaderSize]);
    case ReadError::BadWidth:
    case ReadError::BadHeight:
    case ReadError::BadFrameDelay:
      return Printf("byte %lld is %d", LongLong(f.Offset), b);
    case ReadError::RectPrefixCut:
      return Printf("%lld bytes left of the 4", LongLong(bytes.End() - f.Offset));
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
      // The field is 0 for left, 1 for top, 2 for width and 3 for height. A fault 38 bytes past
      // the header gives 38 % 4 = 2, the width of the record that starts at 36.
      const int field = static_cast<int>(f.Offset - start);
      const int left = bytes.At(start), top = bytes.At(start + 1);
      switch (field) {
        case 0:
          return Printf("left %d, picture width %d", left, h.Width);
        case 1:
          return Printf("top %d, picture height %d", top, h.Height);
        case 2:
          // The offset points at the width here, so b is the width; in the last case it is the
          // height.
          return Printf("left %d + width %d > %d", left, b, h.Width);
        default:
          return Printf("top %d + height %d > %d", top, b, h.Height);
      }
    }
    case ReadError::RecordCut: {
      // The offset is the start of the record, whose prefix holds left, top, width and height in
      // this order.
      const int width = bytes.At(f.Offset + 2), height = bytes.At(f.Offset + 3);
      // One subframe takes n bytes at eight pixels a byte. For 96 x 72 that is 12 * 72 = 864, so a
      // whole record has 4 + 3456 = 3460 bytes and one cut after subframe 2 has 1732.
      const int64_t n = int64_t{width / 8} * height;
      return Printf(
          "a %d x %d record takes %lld bytes (%lld when cut after subframe 2), "
          "%lld are left",
          width, height, LongLong(4 + 4 * n), LongLong(4 + 2 * n),
          LongLong(bytes.End() - f.Offset));
    }
    case ReadError::TooManyRecords:
      return Printf("%lld records taken", LongLong(kMaxMovieRecords));
    case ReadError::FirstRecordNotWhole:
      // The offset is again the start of the record, which makes b its left edge.
      return Printf("%d x %d at %d, %d in a %d x %d picture", bytes.At(f.Offset + 2),
                    bytes.At(f.Offset + 3), b, bytes.At(f.Offset + 1), h.Width, h.Height);
    case ReadError::NoMemory:
      // With an unknown size the detail is empty, and DescribeFault then leaves out the brackets.
      return fileSize >= 0 ? Printf("%lld bytes", LongLong(fileSize)) : std::string();
    case ReadError::None:
    case ReadError::CannotOpen:
      return {};
  }
  // Reached only when the error matches none of the cases above.
  return {};
}

}  // namespace

// For a full message the window must still cover the faulty record's four prefix bytes, because
// Detail also reads the bytes around the offset.
std::string DescribeFault(const ReadResult& fault, const MovieHeaderInfo& header,
                          const ByteWindow& bytes, int64_t fileSize) {
  // A negative record number marks a fault in the header. A bad left edge of 12 in record 3 gives
  // "at byte N (record 3): ", the error's text and "(left 12)".
  std::string where = Printf("at byte %lld", LongLong(fault.Offset));
  where += fault.Record < 0 ? std::string(" (header)")
                            : Printf(" (record %lld)", LongLong(fault.Record));
  std::string text = where + ": " + to_string(fault.Error);
  const std::string detail = Detail(fault, header, bytes, fileSize);
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

std::string DescribeFault(const MovieContents& movie, const ReadResult& fault, int64_t fileSize) {
  // The whole movie is in memory, so the window starts at 0 and file offsets index it directly.
  return DescribeFault(fault, movie.Header, ByteWindow{movie.Bytes.data(), movie.Bytes.size(), 0},
                       fileSize);
}

// Takes bare numbers, so that a caller walking the file piece by piece can use it without a
// MovieContents.
std::string DescribeCutWarning(int64_t offset, int64_t record) {
  return Printf(
      "at byte %lld (record %lld): the last record ends after its subframe 2; "
      "the recording was killed between the two grabs of a pair",
      LongLong(offset), LongLong(record));
}

std::string DescribeCutWarning(const MovieContents& movie) {
  // An empty text means there is nothing to warn about. The test for no records must come first,
  // as back() needs at least one.
  if (movie.Records.empty() || !movie.Records.back().Cut) return {};
  // Records are numbered from 0, so the last of three is record 2.
  return DescribeCutWarning(movie.Records.back().Offset,
                            static_cast<int64_t>(movie.Records.size()) - 1);
}

// Extends a fault that is already described: with 5 good records the text ends in "; the 5 records
// before it are shown".
std::string DescribeEndInsideARecord(const std::string& fault, int64_t goodRecords) {
  return fault + Printf("; the %lld records before it are shown", LongLong(goodRecords));
}

}  // namespace brisklet
