// Reading a movie file back: the header and the records, one after another,
// each checked as it is read. Errors are passed up with the byte offset and
// the record number where they were found; nothing is printed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brisklet {

enum class ReadError {
  None,
  CannotOpen,          // the file could not be opened or read
  TooLarge,            // larger than any movie the reader takes (4 GiB)
  HeaderCut,           // fewer than 16 bytes
  BadSignature,        // bytes 0..2 are not "BRK"
  BadHeaderByte,       // one of the fixed bytes 3, 7, 8, 9, 10..15 is wrong
  BadWidth,            // byte 4 is not 40..96 in steps of 8
  BadHeight,           // byte 5 is not 40..80 in steps of 4
  BadFrameDelay,       // byte 6 is not 18
  RectPrefixCut,       // the file ends inside a rectangle prefix
  BadRectLeft,         // left not a multiple of 8
  BadRectTop,          // top not even
  BadRectWidth,        // width not a multiple of 8, or 0
  BadRectHeight,       // height not even, or 0
  RectOutside,         // the rectangle reaches past the picture
  RecordCut,           // the file ends inside a record, not right after subframe 2
};
const char* to_string(ReadError error);

struct MovieHeaderInfo {
  int Width = 0;           // movie pixels
  int Height = 0;          // movie pixels
  int FrameDelayCode = 0;  // 18: 63 ms a tick, 126 ms a record
};

struct RecordRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;  // movie pixels
};

struct FrameRecordView {
  int64_t Offset = 0;                 // byte offset of the record in the file
  RecordRect Rect;                    // the record's rectangle
  int SubframeBytes = 0;              // n = Width / 8 * Height
  const uint8_t* Subframe[4] = {};    // each n bytes; 2 and 3 null in a cut record
  bool Cut = false;                   // ends after subframe 2 (a killed recording)
};

struct ReadResult {
  ReadError Error = ReadError::None;
  int64_t Offset = 0;   // byte offset of the fault
  int64_t Record = -1;  // 0-based record number of the fault, -1 for the header
  bool ok() const { return Error == ReadError::None; }
};

// Parses the 16 header bytes.
ReadResult ReadMovieHeader(const uint8_t* data, size_t size, MovieHeaderInfo& header);

// Reads the record that starts at offset (the header's end for the first):
// on success fills record and sets next to the offset after it. A record cut
// after subframe 2 is read with Cut set, but only when it is the last thing
// in the file.
ReadResult ReadFrameRecord(const uint8_t* data, size_t size, size_t offset, int64_t recordNumber,
                           const MovieHeaderInfo& header, FrameRecordView& record, size_t& next);

// A whole movie in memory: its bytes, header and records (views into bytes).
struct MovieContents {
  std::vector<uint8_t> Bytes;
  MovieHeaderInfo Header;
  std::vector<FrameRecordView> Records;
};

// Reads and parses a whole file; on a fault, Records holds the records before it.
ReadResult ReadMovieFile(const std::string& path, MovieContents& movie);

// Parses a whole movie already in memory (movie.Bytes), filling Header and Records.
ReadResult ParseMovie(MovieContents& movie);

}  // namespace brisklet
