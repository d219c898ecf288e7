// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a movie file back. Every size is checked before a byte is read, so
// no byte string can make the reader run past its buffer, loop or allocate
// more than the capped file and one small view a record; a stream holds no
// more than one piece of the file.
#include "moviefile/movie_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "moviefile/movie_format.h"

namespace brisklet {

// The messages of BadWidth and BadHeight name the allowed sizes.
static_assert(kMinMovieWidth == 40 && kMaxMovieWidth == 96 && kMovieWidthStep == 8);
static_assert(kMinMovieHeight == 40 && kMaxMovieHeight == 80 && kMovieHeightStep == 4);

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

ReadResult Fault(ReadError error, int64_t offset, int64_t record, int systemError = 0) {
  return ReadResult{error, offset, record, systemError};
}

ReadError CheckHeaderByte(int index, uint8_t value) {
  switch (index) {
    case 0:
    case 1:
    case 2:
      return value == kFixedHeaderBytes[index] ? ReadError::None : ReadError::BadSignature;
    case kHeaderWidthByte:
      return IsAllowedMovieWidth(value) ? ReadError::None : ReadError::BadWidth;
    case kHeaderHeightByte:
      return IsAllowedMovieHeight(value) ? ReadError::None : ReadError::BadHeight;
    case kHeaderFrameDelayByte:
      return value == kFrameDelayCode ? ReadError::None : ReadError::BadFrameDelay;
    default:
      return value == kFixedHeaderBytes[index] ? ReadError::None : ReadError::BadHeaderByte;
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
  return EndsInsideARecord(r) || (r.ok() && record.Cut);
}

// Reads the records from offset up to the end of movie.Bytes.
ReadResult WalkRecords(MovieContents& movie, size_t offset) {
  const size_t size = movie.Bytes.size();
  while (offset < size) {
    const auto number = static_cast<int64_t>(movie.Records.size());
    if (number >= kMaxMovieRecords) {
      return Fault(ReadError::TooManyRecords, static_cast<int64_t>(offset), number);
    }
    FrameRecordView record;
    size_t next = offset;
    const ReadResult r =
        ReadFrameRecord(movie.Bytes.data(), size, offset, number, movie.Header, record, next);
    if (!r.ok()) return r;
    for (const uint8_t*& p : record.Subframe) p = nullptr;
    movie.Records.push_back(record);
    offset = next;
  }
  return ReadResult{};
}

// A piece of the file read at once. The buffer starts small, larger than
// any record (3844 bytes), and grows while the reads fill it.
constexpr size_t kFirstPiece = size_t{16} << 10;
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
  const ReadResult r = WalkRecords(movie, kMovieHeaderSize);
  PointRecordsAtBytes(movie);
  return r;
}

// Bytes of the stream from Position on, at most up to the file size cap.
size_t Held(const MovieStream& s) {
  const int64_t end = std::min(StreamBytesRead(s), kMaxMovieFileSize);
  return end > s.Position ? static_cast<size_t>(end - s.Position) : 0;
}

// Whether the source has shown a byte past the cap.
bool PastTheCap(const MovieStream& s) { return StreamBytesRead(s) > kMaxMovieFileSize; }

// Reads until the stream holds count bytes from Position, or the source ends.
// Bytes before Position are dropped first, so the buffer never grows past
// one piece. Past the cap it reads one byte more and no further.
ReadResult Fill(MovieStream& s, size_t count) {
  while (Held(s) < count && !s.AtEnd && !PastTheCap(s)) {
    const auto from = static_cast<size_t>(s.Position - s.BufferOffset);
    if (from > 0) {
      const size_t keep = s.Filled - from;
      std::memmove(s.Buffer.data(), s.Buffer.data() + from, keep);
      s.BufferOffset = s.Position;
      s.Filled = keep;
    }
    if (s.Buffer.size() < kFirstPiece) s.Buffer.resize(kFirstPiece);
    const int64_t room = kMaxMovieFileSize + 1 - StreamBytesRead(s);
    // In 64 bits: room can be past what a 32-bit size_t holds.
    const auto want =
        static_cast<size_t>(std::min(static_cast<int64_t>(s.Buffer.size() - s.Filled), room));
    const int64_t got = s.Source(s.Buffer.data() + s.Filled, want);
    if (got == static_cast<int64_t>(want) && s.Buffer.size() < kReadPiece) {
      s.Buffer.resize(2 * s.Buffer.size());
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int why = errno;
      return Fault(ReadError::CannotOpen, StreamBytesRead(s), s.Records, why);
    }
    if (got == 0) s.AtEnd = true;
    s.Filled += static_cast<size_t>(std::min(got, static_cast<int64_t>(want)));
  }
  return ReadResult{};
}

// The length of a record whose prefix is at p and is known to be good.
size_t RecordLength(const uint8_t* p) {
  return kRectPrefixSize + 4 * static_cast<size_t>(p[2] / 8) * p[3];
}

}  // namespace

MovieStream::~MovieStream() {
  if (Fd >= 0) ::close(Fd);
}

ReadResult StartMovieStream(MovieStream& s, MovieByteSource source) {
  s.Source = std::move(source);
  s.Header = MovieHeaderInfo{};
  s.BufferOffset = 0;
  s.Filled = 0;
  s.Position = 0;
  s.Records = 0;
  s.AtEnd = false;
  if (const ReadResult r = Fill(s, kMovieHeaderSize); !r.ok()) return r;
  const ReadResult h = ReadMovieHeader(s.Buffer.data(), Held(s), s.Header);
  if (!h.ok()) return h;
  s.Position = kMovieHeaderSize;
  return ReadResult{};
}

ReadResult OpenMovieStream(MovieStream& s, const std::string& path) {
  if (s.Fd >= 0) ::close(s.Fd);
  s.Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (s.Fd < 0) {
    const int why = errno;
    return Fault(ReadError::CannotOpen, 0, -1, why);
  }
  struct stat st {};
  if (::fstat(s.Fd, &st) != 0) {
    const int why = errno;
    return Fault(ReadError::CannotOpen, 0, -1, why);
  }
  if (S_ISDIR(st.st_mode)) return Fault(ReadError::CannotOpen, 0, -1, EISDIR);
  s.FileSize = -1;
  s.BeingWritten = false;
  if (S_ISREG(st.st_mode)) {
    s.FileSize = st.st_size;
    if (st.st_size > kMaxMovieFileSize) return Fault(ReadError::TooLarge, kMaxMovieFileSize, -1);
    // The writer holds an exclusive lock while it records. A shared one is
    // taken only to look, and let go at once, so that no writer is shut out.
    if (::flock(s.Fd, LOCK_SH | LOCK_NB) != 0) {
      s.BeingWritten = errno == EWOULDBLOCK;
    } else {
      ::flock(s.Fd, LOCK_UN);
    }
  }
  const int fd = s.Fd;
  return StartMovieStream(
      s, [fd](uint8_t* into, size_t size) -> int64_t { return ::read(fd, into, size); });
}

ReadResult NextMovieRecord(MovieStream& s, FrameRecordView& record, bool& more) {
  more = false;
  if (const ReadResult r = Fill(s, kRectPrefixSize); !r.ok()) return r;
  if (Held(s) == 0 && !PastTheCap(s)) return ReadResult{};
  if (s.Records >= kMaxMovieRecords) {
    return Fault(ReadError::TooManyRecords, s.Position, s.Records);
  }
  FrameRecordView read;
  size_t next = 0;
  ReadResult r;
  for (;;) {
    const auto at = static_cast<size_t>(s.Position - s.BufferOffset);
    r = ReadFrameRecord(s.Buffer.data(), at + Held(s), at, s.Records, s.Header, read, next);
    // A record that reaches the end of what has come so far is read again
    // once the rest of it is there, or the source has ended.
    if (!MayGrow(r, read) || s.AtEnd || PastTheCap(s)) break;
    const size_t length =
        r.Error == ReadError::RectPrefixCut ? kRectPrefixSize : RecordLength(s.Buffer.data() + at);
    if (const ReadResult filled = Fill(s, length); !filled.ok()) return filled;
  }
  // What looks cut at the cap goes on past it.
  if (PastTheCap(s) && MayGrow(r, read)) {
    return Fault(ReadError::TooLarge, kMaxMovieFileSize, s.Records);
  }
  if (!r.ok()) {
    r.Offset += s.BufferOffset;
    return r;
  }
  read.Offset += s.BufferOffset;
  record = read;
  s.Position = s.BufferOffset + static_cast<int64_t>(next);
  ++s.Records;
  more = true;
  return ReadResult{};
}

ByteWindow FaultWindow(const MovieStream& s) {
  const auto at = static_cast<size_t>(s.Position - s.BufferOffset);
  if (at > s.Filled) return ByteWindow{nullptr, 0, s.Position};
  return ByteWindow{s.Buffer.data() + at, s.Filled - at, s.Position};
}

namespace {

// Makes room for count more bytes, growing by doubling but never past the cap.
void Reserve(std::vector<uint8_t>& bytes, size_t count) {
  const size_t need = bytes.size() + count;
  if (need <= bytes.capacity()) return;
  const auto cap = static_cast<size_t>(
      std::min(static_cast<uint64_t>(kMaxMovieFileSize), static_cast<uint64_t>(SIZE_MAX)));
  bytes.reserve(std::max(need, std::min(2 * bytes.capacity(), cap)));
}

void Append(std::vector<uint8_t>& bytes, const uint8_t* from, size_t count) {
  Reserve(bytes, count);
  bytes.insert(bytes.end(), from, from + count);
}

ReadResult ReadMovieFileUnguarded(const std::string& path, MovieContents& movie) {
  MovieStream stream;
  ReadResult r = OpenMovieStream(stream, path);
  movie.BeingWritten = stream.BeingWritten;
  if (r.ok()) {
    movie.Header = stream.Header;
    if (stream.FileSize > 0) movie.Bytes.reserve(static_cast<size_t>(stream.FileSize));
    Append(movie.Bytes, stream.Buffer.data(), kMovieHeaderSize);
    for (;;) {
      FrameRecordView record;
      bool more = false;
      r = NextMovieRecord(stream, record, more);
      if (!r.ok() || !more) break;
      const int64_t n = record.SubframeBytes;
      const size_t length = static_cast<size_t>(kRectPrefixSize + (record.Cut ? 2 : 4) * n);
      Append(movie.Bytes, record.Subframe[0] - kRectPrefixSize, length);
      for (const uint8_t*& p : record.Subframe) p = nullptr;
      movie.Records.push_back(record);
    }
  }
  // The bytes at a fault stay, for the message that quotes them.
  if (!r.ok() && r.Error != ReadError::TooLarge && r.Error != ReadError::CannotOpen) {
    const ByteWindow rest = FaultWindow(stream);
    if (rest.Offset == static_cast<int64_t>(movie.Bytes.size())) {
      Append(movie.Bytes, rest.Data, rest.Size);
    }
  }
  PointRecordsAtBytes(movie);
  return r;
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

ReadResult ValidateFirstRecord(const MovieHeaderInfo& header, const FrameRecordView& first) {
  const RecordRect& r = first.Rect;
  if (r.Left != 0 || r.Top != 0 || r.Width != header.Width || r.Height != header.Height) {
    return Fault(ReadError::FirstRecordNotWhole, first.Offset, 0);
  }
  return ReadResult{};
}

ReadResult ValidateMovie(const MovieContents& movie) {
  if (movie.Records.empty()) return ReadResult{};
  return ValidateFirstRecord(movie.Header, movie.Records.front());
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
