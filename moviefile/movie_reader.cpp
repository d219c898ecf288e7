// Reading a movie file back. Every size is checked before a byte is read, so
// no byte string can make the reader run past its buffer, loop or allocate
// more than the capped file and one small view a record.
#include "moviefile/movie_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "moviefile/movie_format.h"

namespace brisklet {

const char* to_string(ReadError error) {
  switch (error) {
    case ReadError::None:
      return "no fault";
    case ReadError::CannotOpen:
      return "the file cannot be opened or read";
    case ReadError::TooLarge:
      return "the file is larger than any movie (4 GiB)";
    case ReadError::HeaderCut:
      return "the file ends inside the 16-byte header";
    case ReadError::BadSignature:
      return "the file does not start with \"BRK\"";
    case ReadError::BadHeaderByte:
      return "a fixed header byte has the wrong value";
    case ReadError::BadWidth:
      return "the picture width is not 40 to 96 in steps of 8";
    case ReadError::BadHeight:
      return "the picture height is not 40 to 80 in steps of 4";
    case ReadError::BadFrameDelay:
      return "the frame delay code is not 18";
    case ReadError::RectPrefixCut:
      return "the file ends inside a rectangle prefix";
    case ReadError::BadRectLeft:
      return "the rectangle's left edge is not a multiple of 8";
    case ReadError::BadRectTop:
      return "the rectangle's top edge is not even";
    case ReadError::BadRectWidth:
      return "the rectangle's width is not a multiple of 8 from 8 up";
    case ReadError::BadRectHeight:
      return "the rectangle's height is not even from 2 up";
    case ReadError::RectOutside:
      return "the rectangle reaches past the picture";
    case ReadError::RecordCut:
      return "the file ends inside a record, not after its subframe 2";
    case ReadError::TooManyRecords:
      return "the movie has more records than any movie (2^21)";
    case ReadError::FirstRecordNotWhole:
      return "the first record is not the whole picture";
    case ReadError::NoMemory:
      return "the movie does not fit in memory";
  }
  return "unknown fault";
}

namespace {

ReadResult Fault(ReadError error, int64_t offset, int64_t record) {
  return ReadResult{error, offset, record};
}

// The value each fixed header byte must have; -1 for the width, height and
// delay bytes, which have their own faults.
constexpr int kFixedHeaderByte[kMovieHeaderSize] = {'B', 'R', 'K', 1, -1, -1, -1, 0,
                                                    0,   16,  0,   0, 0,  0,  0,  0};

ReadError CheckHeaderByte(int index, uint8_t value) {
  switch (index) {
    case 0:
    case 1:
    case 2:
      return value == kMovieSignature[index] ? ReadError::None : ReadError::BadSignature;
    case 4:
      return IsAllowedMovieWidth(value) ? ReadError::None : ReadError::BadWidth;
    case 5:
      return IsAllowedMovieHeight(value) ? ReadError::None : ReadError::BadHeight;
    case 6:
      return value == kFrameDelayCode ? ReadError::None : ReadError::BadFrameDelay;
    default:
      return value == kFixedHeaderByte[index] ? ReadError::None : ReadError::BadHeaderByte;
  }
}

// Records are parsed with null subframe pointers while the bytes may still
// move (a file read in pieces); this points them into the settled bytes.
void PointRecordsAtBytes(MovieContents& movie) {
  const uint8_t* base = movie.Bytes.data();
  for (FrameRecordView& r : movie.Records) {
    const int64_t n = r.SubframeBytes;
    for (int k = 0; k < 4; ++k) {
      const bool present = k < 2 || !r.Cut;
      r.Subframe[k] = present ? base + r.Offset + kRectPrefixSize + k * n : nullptr;
    }
  }
}

// A record that ends the bytes read so far, or a cut one, may still grow
// while more of the file is coming.
bool MayGrow(const ReadResult& r, const FrameRecordView& record) {
  return r.Error == ReadError::RectPrefixCut || r.Error == ReadError::RecordCut ||
         (r.ok() && record.Cut);
}

// Reads the records from offset up to the end of the first size bytes of
// movie.Bytes. With atEnd false it stops without a fault before a record
// that the bytes so far leave unfinished, and offset tells where.
ReadResult WalkRecords(MovieContents& movie, size_t size, bool atEnd, size_t& offset) {
  while (offset < size) {
    const auto number = static_cast<int64_t>(movie.Records.size());
    if (number >= kMaxMovieRecords) {
      return Fault(ReadError::TooManyRecords, static_cast<int64_t>(offset), number);
    }
    FrameRecordView record;
    size_t next = offset;
    const ReadResult r =
        ReadFrameRecord(movie.Bytes.data(), size, offset, number, movie.Header, record, next);
    if (!atEnd && MayGrow(r, record)) return ReadResult{};
    if (!r.ok()) return r;
    for (const uint8_t*& p : record.Subframe) p = nullptr;
    movie.Records.push_back(record);
    offset = next;
  }
  return ReadResult{};
}

// Closes the file descriptor when it goes out of scope.
struct FileCloser {
  int Fd;
  ~FileCloser() {
    if (Fd >= 0) ::close(Fd);
  }
};

constexpr size_t kReadPiece = size_t{1} << 20;

}  // namespace

ReadResult ReadMovieHeader(const uint8_t* data, size_t size, MovieHeaderInfo& header) {
  // The bytes that are there are checked first, so that a short file of
  // another kind reads as a wrong signature rather than a cut header.
  const size_t present = size < kMovieHeaderSize ? size : kMovieHeaderSize;
  for (size_t i = 0; i < present; ++i) {
    const ReadError e = CheckHeaderByte(static_cast<int>(i), data[i]);
    if (e != ReadError::None) return Fault(e, static_cast<int64_t>(i), -1);
  }
  if (size < kMovieHeaderSize) return Fault(ReadError::HeaderCut, 0, -1);
  header.Width = data[4];
  header.Height = data[5];
  header.FrameDelayCode = data[6];
  return ReadResult{};
}

ReadResult ReadFrameRecord(const uint8_t* data, size_t size, size_t offset, int64_t recordNumber,
                           const MovieHeaderInfo& header, FrameRecordView& record, size_t& next) {
  const auto at = static_cast<int64_t>(offset);
  if (offset > size || size - offset < kRectPrefixSize) {
    return Fault(ReadError::RectPrefixCut, at, recordNumber);
  }
  const uint8_t* p = data + offset;
  const int left = p[0], top = p[1], width = p[2], height = p[3];
  // Checked in byte order, so the offset names the first byte that is wrong.
  if (left % 8 != 0) return Fault(ReadError::BadRectLeft, at, recordNumber);
  if (left >= header.Width) return Fault(ReadError::RectOutside, at, recordNumber);
  if (top % 2 != 0) return Fault(ReadError::BadRectTop, at + 1, recordNumber);
  if (top >= header.Height) return Fault(ReadError::RectOutside, at + 1, recordNumber);
  if (width == 0 || width % 8 != 0) return Fault(ReadError::BadRectWidth, at + 2, recordNumber);
  if (left + width > header.Width) return Fault(ReadError::RectOutside, at + 2, recordNumber);
  if (height == 0 || height % 2 != 0) return Fault(ReadError::BadRectHeight, at + 3, recordNumber);
  if (top + height > header.Height) return Fault(ReadError::RectOutside, at + 3, recordNumber);

  const size_t n = static_cast<size_t>(width / 8) * static_cast<size_t>(height);
  const size_t whole = kRectPrefixSize + 4 * n;
  const size_t available = size - offset;
  // A record of exactly two subframes ends the bytes: a recording killed
  // between the two grabs of a pair.
  const bool cut = available == kRectPrefixSize + 2 * n;
  if (available < whole && !cut) return Fault(ReadError::RecordCut, at, recordNumber);

  record = FrameRecordView{};
  record.Offset = at;
  record.Rect = RecordRect{left, top, width, height};
  record.SubframeBytes = static_cast<int>(n);
  record.Cut = cut;
  for (int k = 0; k < 4; ++k) {
    record.Subframe[k] = (k < 2 || !cut) ? p + kRectPrefixSize + k * n : nullptr;
  }
  next = cut ? size : offset + whole;
  return ReadResult{};
}

namespace {

ReadResult ParseMovieUnguarded(MovieContents& movie) {
  movie.Header = MovieHeaderInfo{};
  movie.Records.clear();
  if (static_cast<uint64_t>(movie.Bytes.size()) > static_cast<uint64_t>(kMaxMovieFileSize)) {
    return Fault(ReadError::TooLarge, kMaxMovieFileSize, -1);
  }
  const ReadResult h = ReadMovieHeader(movie.Bytes.data(), movie.Bytes.size(), movie.Header);
  if (!h.ok()) return h;
  size_t offset = kMovieHeaderSize;
  const ReadResult r = WalkRecords(movie, movie.Bytes.size(), true, offset);
  PointRecordsAtBytes(movie);
  return r;
}

ReadResult ReadMovieFileUnguarded(const std::string& path, MovieContents& movie) {
  // A pipe is read once some program opens it for writing, as cat does.
  const FileCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.Fd < 0) return Fault(ReadError::CannotOpen, 0, -1);
  struct stat st {};
  if (::fstat(file.Fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    return Fault(ReadError::CannotOpen, 0, -1);
  }
  if (S_ISREG(st.st_mode)) {
    if (st.st_size > kMaxMovieFileSize) return Fault(ReadError::TooLarge, kMaxMovieFileSize, -1);
    // Reserving touches no memory; pieces are read into it as they come.
    movie.Bytes.reserve(static_cast<size_t>(st.st_size));
  }

  // The file is parsed piece by piece as it is read, so that a large file
  // which goes wrong early is not read to its end.
  std::vector<uint8_t> piece(kReadPiece);
  bool headerRead = false;
  size_t offset = kMovieHeaderSize;
  for (;;) {
    const ssize_t got = ::read(file.Fd, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      PointRecordsAtBytes(movie);
      return Fault(ReadError::CannotOpen, static_cast<int64_t>(movie.Bytes.size()), -1);
    }
    if (movie.Bytes.size() + static_cast<size_t>(got) > static_cast<size_t>(kMaxMovieFileSize)) {
      movie.Records.clear();
      return Fault(ReadError::TooLarge, kMaxMovieFileSize, -1);
    }
    movie.Bytes.insert(movie.Bytes.end(), piece.begin(), piece.begin() + got);
    const size_t filled = movie.Bytes.size();
    const bool atEnd = got == 0;
    if (!headerRead) {
      if (filled < kMovieHeaderSize && !atEnd) continue;
      const ReadResult h = ReadMovieHeader(movie.Bytes.data(), filled, movie.Header);
      if (!h.ok()) return h;
      headerRead = true;
    }
    const ReadResult r = WalkRecords(movie, filled, atEnd, offset);
    if (!r.ok() || atEnd) {
      PointRecordsAtBytes(movie);
      return r;
    }
  }
}

}  // namespace

// Within the caps a movie still takes memory: up to the file's size and a
// view of each record. A machine that cannot give it gets a fault, not an
// exception.
ReadResult ParseMovie(MovieContents& movie) {
  try {
    return ParseMovieUnguarded(movie);
  } catch (const std::bad_alloc&) {
    movie.Records.clear();
    return Fault(ReadError::NoMemory, 0, -1);
  }
}

ReadResult ReadMovieFile(const std::string& path, MovieContents& movie) {
  movie = MovieContents{};
  try {
    return ReadMovieFileUnguarded(path, movie);
  } catch (const std::bad_alloc&) {
    movie = MovieContents{};
    return Fault(ReadError::NoMemory, 0, -1);
  }
}

ReadResult ValidateMovie(const MovieContents& movie) {
  if (movie.Records.empty()) return ReadResult{};
  const FrameRecordView& first = movie.Records.front();
  const RecordRect& r = first.Rect;
  if (r.Left != 0 || r.Top != 0 || r.Width != movie.Header.Width ||
      r.Height != movie.Header.Height) {
    return Fault(ReadError::FirstRecordNotWhole, first.Offset, 0);
  }
  return ReadResult{};
}

void StartCanvas(SubframeCanvas& canvas, const MovieHeaderInfo& header) {
  canvas.Width = header.Width;
  canvas.Height = header.Height;
  canvas.RowBytes = header.Width / 8;
  for (std::vector<uint8_t>& plane : canvas.Plane) {
    plane.assign(static_cast<size_t>(canvas.RowBytes) * static_cast<size_t>(canvas.Height), 0);
  }
}

bool ApplyFrameRecord(SubframeCanvas& canvas, const FrameRecordView& record) {
  const RecordRect& r = record.Rect;
  if (r.Left < 0 || r.Top < 0 || r.Width <= 0 || r.Height <= 0 || r.Left % 8 != 0 ||
      r.Width % 8 != 0 || r.Left + r.Width > canvas.Width || r.Top + r.Height > canvas.Height ||
      record.SubframeBytes != r.Width / 8 * r.Height) {
    return false;
  }
  const int rowBytes = r.Width / 8;
  for (int k = 0; k < 4; ++k) {
    if (record.Subframe[k] == nullptr) continue;
    for (int row = 0; row < r.Height; ++row) {
      uint8_t* to = canvas.Plane[k].data() + (r.Top + row) * canvas.RowBytes + r.Left / 8;
      std::memcpy(to, record.Subframe[k] + row * rowBytes, static_cast<size_t>(rowBytes));
    }
  }
  return true;
}

}  // namespace brisklet
