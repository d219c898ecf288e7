// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a movie file: create it, write its header, append frame records
// through the counted write, close it. POSIX files; a handle of -1 is no file.
//
// A record reaches the file in one write, once it is whole: the counted
// writes of a pair's first tick wait in the writer until EndRecord at its
// second. So the file ends on a whole record after every tick, a stopped
// recording needs nothing cut from the file, and a killed one (SIGKILL, a
// power cut) leaves at most the one record that was being written cut short.
#pragma once

#include <cstdint>
#include <string>

#include "moviefile/movie_format.h"

namespace brisklet {

enum class MovieStatus {
  Ok,
  CannotCreateFile,  // the file could not be opened, or another movie holds it
  CannotWriteFile,   // a write failed or came up short
  MovieFull,  // one more record would take the file past kMaxMovieFileSize or kMaxMovieRecords
};
// "Cannot create file", "Cannot write file", "Movie is full"
const char* to_string(MovieStatus status);

enum class CreateMode {
  Replace,    // an existing file is emptied: asked about beforehand, or told to (-y)
  Exclusive,  // a file that exists is refused (LastError EEXIST) and left untouched
};

// clang-format off
struct MovieWriter {
  int Handle = -1;                      // the open movie file, -1 for none
  int64_t BytesWritten = 0;             // bytes of the whole records in the file, after the header
  int64_t RecordCount = 0;              // whole records in the file
  int32_t PendingBytes = 0;             // bytes of the record under way, not yet in the file
  int64_t FileSize = 0;                 // bytes this writer has put into the file, header included
  MovieStatus Fault = MovieStatus::Ok;  // the first failed write; from then on nothing is written
  int LastError = 0;                    // errno of the system call that failed last, 0 for none
  uint8_t Pending[kMaxRecordSize];      // the record under way
};
// clang-format on

// Opens path for reading and writing and, for a regular file, holds an
// exclusive lock on it until CloseMovieFile, so that no second movie writes
// into it (a device such as /dev/null is neither locked nor emptied). Replace
// opens an existing file without emptying it, and empties it once the lock is
// held. Exclusive creates the file and refuses one that exists (EEXIST),
// also one that another program has put under the name or written into
// between the creation and the lock. On failure the writer holds no file,
// LastError says why, and whatever the name holds is as it was: nothing is
// removed, since the file may already be another movie's.
MovieStatus CreateMovieFile(MovieWriter& writer, const char* path,
                            CreateMode mode = CreateMode::Replace);

// The 16 header bytes in one write; not counted in BytesWritten.
MovieStatus WriteMovieHeader(MovieWriter& writer, int width, int height, int frameDelayCode);

// Adds count bytes to the record under way when latch is set; does nothing
// when it is not. Nothing reaches the file until EndRecord. Refuses with
// MovieFull a record that would take the movie past a cap: the file keeps
// its whole records, and nothing more is written to it.
MovieStatus WriteCounted(MovieWriter& writer, bool latch, const uint8_t* bytes, int32_t count);

// The record under way is whole: it goes to the file in one write and is
// counted in BytesWritten and RecordCount. A failed or short write cuts the
// file back to the end of its last whole record, and nothing more is written
// to it.
MovieStatus EndRecord(MovieWriter& writer);

// Drops a record begun but not finished, so the file ends on a whole record;
// true if there was one.
bool CutUnfinishedRecord(MovieWriter& writer);

// The bytes of frame records made since the header: those in the file and
// those of the record under way. The status line counts these.
inline int64_t RecordBytesMade(const MovieWriter& writer) {
  return writer.BytesWritten + writer.PendingBytes;
}

// Whether the movie, header included, has grown too large for the phone's
// memory card (kMemoryCardSize).
inline bool OutgrowsMemoryCard(const MovieWriter& writer) {
  return kMovieHeaderSize + writer.BytesWritten > kMemoryCardSize;
}

// Closes the file if one is open; the writer then holds no file.
void CloseMovieFile(MovieWriter& writer);

// Closes the file and removes it, for a start that failed after
// CreateMovieFile (a header that could not be written): no empty or
// headerless file is left behind. Only the regular file this writer holds,
// still under path and holding just what the writer put into it, is
// removed.
void DiscardMovieFile(MovieWriter& writer, const char* path);

// The failure in words for a message, with the file and the system's reason:
// "Cannot write file PATH: No space left on device". For the tools; the
// window's boxes show to_string alone.
std::string DescribeMovieStatus(const MovieWriter& writer, MovieStatus status,
                                const std::string& path);

}  // namespace brisklet
