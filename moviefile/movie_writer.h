// Writing a movie file: create it, write its header, append frame records
// through the counted write, close it. POSIX files; a handle of -1 is no file.
#pragma once

#include <cstdint>

namespace brisklet {

enum class MovieStatus {
  Ok,
  CannotCreateFile,  // the file could not be opened, or another movie holds it
  CannotWriteFile,   // a write failed or came up short
};
const char* to_string(MovieStatus status);  // "Cannot create file", "Cannot write file"

struct MovieWriter {
  int Handle = -1;           // the open movie file, -1 for none
  int32_t BytesWritten = 0;  // bytes of frame records after the header
  int32_t RecordStart = 0;   // BytesWritten where the record being written began
  bool Failed = false;       // a write failed: the file was cut back and takes nothing more
};

// Opens path for reading and writing, emptied, and holds an exclusive lock on
// it until CloseMovieFile, so that no second movie writes into it. On failure
// the writer holds no file.
MovieStatus CreateMovieFile(MovieWriter& writer, const char* path);

// The 16 header bytes in one write; not counted in BytesWritten.
MovieStatus WriteMovieHeader(MovieWriter& writer, int width, int height, int frameDelayCode);

// Appends count bytes when latch is set and adds them to BytesWritten; does
// nothing when it is not. A failed or short write cuts the file back to the
// end of its last whole record, and nothing more is written to it.
MovieStatus WriteCounted(MovieWriter& writer, bool latch, const uint8_t* bytes, int32_t count);

// The record under way is whole: a later failure keeps it.
void EndRecord(MovieWriter& writer);

// Cuts off a record begun but not finished, so the file ends on a whole record.
void CutUnfinishedRecord(MovieWriter& writer);

// Closes the file if one is open; the writer then holds no file.
void CloseMovieFile(MovieWriter& writer);

}  // namespace brisklet
