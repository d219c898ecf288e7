// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a movie file back: the header and the records, one after another,
// each checked as it is read. Errors are passed up with the byte offset and
// the record number where they were found; nothing is printed here.
//
// The reader takes any byte string: every size is checked before a byte is
// read, offsets and counts are 64-bit, and the file size and the record count
// are capped. A stream (MovieStream) walks a file of any size holding one
// piece of it; a whole movie in memory (MovieContents) holds no more than the
// file itself plus a small view of each record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "moviefile/movie_format.h"

namespace brisklet {

enum class ReadError {
  None,
  CannotOpen,           // the file could not be opened or read
  TooLarge,             // larger than any movie the reader takes (4 GiB)
  HeaderCut,            // fewer than 16 bytes
  BadSignature,         // bytes 0..2 are not "BRK"
  BadHeaderByte,        // one of the fixed bytes 3, 7, 8, 9, 10..15 is wrong
  BadWidth,             // byte 4 is not 40..96 in steps of 8
  BadHeight,            // byte 5 is not 40..80 in steps of 4
  BadFrameDelay,        // byte 6 is not 18
  RectPrefixCut,        // the file ends inside a rectangle prefix
  BadRectLeft,          // left not a multiple of 8
  BadRectTop,           // top not even
  BadRectWidth,         // width not a multiple of 8, or 0
  BadRectHeight,        // height not even, or 0
  RectOutside,          // the rectangle reaches past the picture
  RecordCut,            // the file ends inside a record, not right after subframe 2
  TooManyRecords,       // more records than any movie the reader takes (kMaxMovieRecords)
  FirstRecordNotWhole,  // ValidateMovie: the first record is not the whole picture
  NoMemory,             // the movie did not fit in this machine's memory
};
const char* to_string(ReadError error);

// The caps, kMaxMovieFileSize and kMaxMovieRecords, are the format's own
// (movie_format.h): the writer stops at them too.

struct MovieHeaderInfo {
  int Width = 0;           // movie pixels
  int Height = 0;          // movie pixels
  int FrameDelayCode = 0;  // 18: 63 ms a tick, 126 ms a record
};

struct RecordRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;  // movie pixels
};

struct FrameRecordView {
  int64_t Offset = 0;               // byte offset of the record in the file
  RecordRect Rect;                  // the record's rectangle
  int SubframeBytes = 0;            // n = Width / 8 * Height
  const uint8_t* Subframe[4] = {};  // each n bytes; 2 and 3 null in a cut record
  bool Cut = false;                 // ends after subframe 2 (a killed recording)
};

// Offset names the first byte that is wrong: the header byte, the rectangle
// byte, or for a cut header or record the byte where it starts; for TooLarge
// the cap (the first byte past it), for TooManyRecords the record past the cap.
struct ReadResult {
  ReadError Error = ReadError::None;
  int64_t Offset = 0;   // byte offset of the fault
  int64_t Record = -1;  // 0-based record number of the fault, -1 for the header
  int SystemError = 0;  // for CannotOpen, the errno of the call that failed
  bool ok() const { return Error == ReadError::None; }
};

// The faults that say only that the file ends inside a record: every record
// before it is good, as a recording stopped at an unlucky moment leaves it.
inline bool EndsInsideARecord(const ReadResult& r) {
  return r.Error == ReadError::RecordCut || r.Error == ReadError::RectPrefixCut;
}

// Parses the 16 header bytes.
ReadResult ReadMovieHeader(const uint8_t* data, size_t size, MovieHeaderInfo& header);

// Reads the record that starts at offset (the header's end for the first):
// on success fills record and sets next to the offset after it. A record cut
// after subframe 2 is read with Cut set, but only when it is the last thing
// in the file.
ReadResult ReadFrameRecord(const uint8_t* data, size_t size, size_t offset, int64_t recordNumber,
                           const MovieHeaderInfo& header, FrameRecordView& record, size_t& next);

// Where a stream's bytes come from: puts up to size bytes at into and
// returns how many, 0 at the end of the movie, or -1 with errno set.
using MovieByteSource = std::function<int64_t(uint8_t* into, size_t size)>;

// A movie read front to back, a record at a time. It holds one piece of the
// file and the record being read, so walking a movie takes the same small
// memory for a minute of movie as for the reader's cap. A record is taken as
// cut after subframe 2 only at the real end of the file: a pipe or a file
// still growing may pause anywhere.
struct MovieStream {
  MovieStream() = default;
  MovieStream(const MovieStream&) = delete;
  MovieStream& operator=(const MovieStream&) = delete;
  ~MovieStream();  // closes the file that OpenMovieStream opened

  MovieByteSource Source;
  int Fd = -1;                  // the file opened by OpenMovieStream, -1 for none
  MovieHeaderInfo Header;       // once the header is read
  std::vector<uint8_t> Buffer;  // file bytes from BufferOffset on
  int64_t BufferOffset = 0;     // file offset of Buffer[0]
  size_t Filled = 0;            // bytes of Buffer that hold file bytes
  int64_t Position = 0;         // file offset of the next record
  int64_t Records = 0;          // records handed out so far
  bool AtEnd = false;           // the source has nothing more
  int64_t FileSize = -1;        // a regular file's size when opened; -1 for a pipe or device
  bool BeingWritten = false;    // the movie's writer held its lock on the file when opened
};

// Opens path and reads the header. A pipe is read once a program opens its
// other end, as cat does.
ReadResult OpenMovieStream(MovieStream& stream, const std::string& path);

// Reads the header from source.
ReadResult StartMovieStream(MovieStream& stream, MovieByteSource source);

// Reads the next record: on success either more is true and record holds it,
// its subframes pointing into the stream until the next call, or more is
// false at the end of the movie.
ReadResult NextMovieRecord(MovieStream& stream, FrameRecordView& record, bool& more);

// Every byte the stream has read so far.
inline int64_t StreamBytesRead(const MovieStream& stream) {
  return stream.BufferOffset + static_cast<int64_t>(stream.Filled);
}

// A run of a file's bytes and the offset of its first one, so that a
// message about a fault can quote the bytes that make it.
struct ByteWindow {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  int64_t Offset = 0;  // file offset of Data[0]
  // The byte at a file offset, or -1 when the window does not hold it.
  int At(int64_t offset) const {
    const int64_t i = offset - Offset;
    return i >= 0 && i < static_cast<int64_t>(Size) ? Data[i] : -1;
  }
  int64_t End() const { return Offset + static_cast<int64_t>(Size); }
};

// After a fault, the bytes of the stream from the header or the record at
// fault to the last byte read.
ByteWindow FaultWindow(const MovieStream& stream);

// A whole movie in memory: its bytes, header and records (views into bytes).
struct MovieContents {
  std::vector<uint8_t> Bytes;
  MovieHeaderInfo Header;
  std::vector<FrameRecordView> Records;
  bool BeingWritten = false;  // ReadMovieFile: the writer held its lock on the file
};

// Reads and parses a whole file; on a fault, Records holds the records
// before it and Bytes the bytes read.
ReadResult ReadMovieFile(const std::string& path, MovieContents& movie);

// Parses a whole movie already in memory (movie.Bytes), filling Header and Records.
ReadResult ParseMovie(MovieContents& movie);

// The promises that no single record shows, checked after a successful
// parse: the first record carries the whole picture. A last record cut after
// subframe 2 is no fault here (a recording that was killed).
ReadResult ValidateMovie(const MovieContents& movie);

// The same for one record: the first of a movie must carry the whole picture.
ReadResult ValidateFirstRecord(const MovieHeaderInfo& header, const FrameRecordView& first);

// The four subframe pictures of the whole movie as the phone's player keeps
// them: each record overwrites its rectangle, the rest stays as earlier
// records left it. Planes use the bitmap layout of a record over the whole
// picture: Width / 8 bytes a row, rows from the top, leftmost pixel in bit 7,
// a set bit a dark pixel.
struct SubframeCanvas {
  int Width = 0;                  // movie pixels
  int Height = 0;                 // movie pixels
  int RowBytes = 0;               // Width / 8
  std::vector<uint8_t> Plane[4];  // subframes 1..4, RowBytes * Height bytes each
};

// A canvas of the header's size with every pixel light in every subframe.
void StartCanvas(SubframeCanvas& canvas, const MovieHeaderInfo& header);

// Copies the record's subframes into its rectangle; a cut record brings only
// subframes 1 and 2, and 3 and 4 keep what they had. Returns false, changing
// nothing, when the rectangle does not fit the canvas.
bool ApplyFrameRecord(SubframeCanvas& canvas, const FrameRecordView& record);

// Whether the pixel at column, row is dark in subframe (0..3).
inline bool CanvasPixelDark(const SubframeCanvas& canvas, int subframe, int column, int row) {
  const uint8_t byte = canvas.Plane[subframe][row * canvas.RowBytes + column / 8];
  return (byte >> (7 - column % 8)) & 1;
}

}  // namespace brisklet
