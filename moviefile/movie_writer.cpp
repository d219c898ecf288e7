// SPDX-License-Identifier: GPL-3.0-or-later
#include "moviefile/movie_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brisklet {

const char* to_string(MovieStatus status) {
  switch (status) {
    case MovieStatus::Ok:
      return "OK";
    case MovieStatus::CannotCreateFile:
      return "Cannot create file";
    case MovieStatus::CannotWriteFile:
      return "Cannot write file";
    case MovieStatus::MovieFull:
      return "Movie is full";
  }
  return "Unknown movie file status";
}

namespace {

// Writes all count bytes, resuming after interrupted or partial writes, and
// counts them in FileSize; on failure (a full disk, a broken device) gives
// the system's errno.
int WriteAll(MovieWriter& writer, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(writer.Handle, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes += n;
    count -= static_cast<size_t>(n);
    writer.FileSize += n;
  }
  return 0;
}

// From now on nothing is written; the record under way is lost.
MovieStatus Fail(MovieWriter& writer, MovieStatus status, int error) {
  writer.Fault = status;
  writer.LastError = error;
  writer.PendingBytes = 0;
  return status;
}

// Back to the end of the last whole record, so that the file stays readable.
void CutToLastWholeRecord(MovieWriter& writer) {
  const int64_t whole = kMovieHeaderSize + writer.BytesWritten;
  if (writer.Handle >= 0 && ::ftruncate(writer.Handle, static_cast<off_t>(whole)) == 0) {
    writer.FileSize = whole;
  }
}

// Whether `extra` bytes more in the record under way would take the movie past a cap.
bool WouldOverfill(const MovieWriter& writer, int64_t extra) {
  if (writer.PendingBytes == 0 && writer.RecordCount >= kMaxMovieRecords) return true;
  return kMovieHeaderSize + writer.BytesWritten + writer.PendingBytes + extra > kMaxMovieFileSize;
}

// Whether handle is still the regular file that path names, holding size
// bytes: nobody has put another file in its place or written into it.
bool StillOwnFile(int handle, const char* path, int64_t size) {
  struct stat open, named;
  return ::fstat(handle, &open) == 0 && S_ISREG(open.st_mode) && open.st_size == size &&
         ::lstat(path, &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Locks the file just opened and, for Replace, empties it; 0, or the errno
// of why it is refused. Only a regular file is locked and emptied: a device
// such as /dev/null is one inode for every program that writes to it.
int TakeFile(int handle, const char* path, CreateMode mode) {
  struct stat info;
  if (::fstat(handle, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return 0;
  // A lock held elsewhere is another movie's, also on a file made here a
  // moment ago: another run may have opened it by its name since.
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0) return errno;
  if (mode == CreateMode::Replace) return ::ftruncate(handle, 0) == 0 ? 0 : errno;
  // Made here, but another run may have opened it by its name before the
  // lock, written a movie into it and closed it; that movie is left alone.
  return StillOwnFile(handle, path, 0) ? 0 : EEXIST;
}

}  // namespace

MovieStatus CreateMovieFile(MovieWriter& writer, const char* path, CreateMode mode) {
  CloseMovieFile(writer);
  writer = MovieWriter{};
  // Opened without O_TRUNC: a file that another movie is still writing must
  // be refused before anything of it is lost.
  const int exclusive = mode == CreateMode::Exclusive ? O_EXCL : 0;
  const int handle = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | exclusive, 0666);
  if (handle < 0) {
    writer.LastError = errno;
    return MovieStatus::CannotCreateFile;
  }
  // A refused file is left as it is, even one made here: from the moment it
  // has a name, another run may have taken it.
  if (const int error = TakeFile(handle, path, mode); error != 0) {
    ::close(handle);
    writer.LastError = error;
    return MovieStatus::CannotCreateFile;
  }
  writer.Handle = handle;
  return MovieStatus::Ok;
}

MovieStatus WriteMovieHeader(MovieWriter& writer, int width, int height, int frameDelayCode) {
  uint8_t header[kMovieHeaderSize];
  BuildMovieHeader(width, height, frameDelayCode, header);
  if (writer.Handle < 0) return Fail(writer, MovieStatus::CannotWriteFile, EBADF);
  if (const int error = WriteAll(writer, header, sizeof header); error != 0) {
    return Fail(writer, MovieStatus::CannotWriteFile, error);
  }
  return MovieStatus::Ok;
}

MovieStatus WriteCounted(MovieWriter& writer, bool latch, const uint8_t* bytes, int32_t count) {
  if (!latch) return MovieStatus::Ok;
  if (writer.Fault != MovieStatus::Ok) return writer.Fault;
  if (writer.Handle < 0) return Fail(writer, MovieStatus::CannotWriteFile, EBADF);
  if (WouldOverfill(writer, count)) return Fail(writer, MovieStatus::MovieFull, 0);
  // No record is larger; a caller that says otherwise is refused, not trusted.
  if (count < 0 || count > kMaxRecordSize - writer.PendingBytes) {
    return Fail(writer, MovieStatus::CannotWriteFile, EINVAL);
  }
  std::memcpy(writer.Pending + writer.PendingBytes, bytes, static_cast<size_t>(count));
  writer.PendingBytes += count;
  return MovieStatus::Ok;
}

MovieStatus EndRecord(MovieWriter& writer) {
  if (writer.Fault != MovieStatus::Ok) return writer.Fault;
  if (writer.PendingBytes == 0) return MovieStatus::Ok;
  const int error = WriteAll(writer, writer.Pending, static_cast<size_t>(writer.PendingBytes));
  if (error != 0) {
    CutToLastWholeRecord(writer);
    return Fail(writer, MovieStatus::CannotWriteFile, error);
  }
  writer.BytesWritten += writer.PendingBytes;
  writer.RecordCount += 1;
  writer.PendingBytes = 0;
  return MovieStatus::Ok;
}

bool CutUnfinishedRecord(MovieWriter& writer) {
  const bool under = writer.PendingBytes != 0;
  writer.PendingBytes = 0;
  return under;
}

void CloseMovieFile(MovieWriter& writer) {
  if (writer.Handle >= 0) ::close(writer.Handle);  // closing also drops the lock
  writer.Handle = -1;
}

void DiscardMovieFile(MovieWriter& writer, const char* path) {
  // Only the file this writer holds, locked, with nothing in it but what it
  // wrote: not a device, not a file that has taken its name since, not one
  // that another program has written into.
  if (writer.Handle >= 0 && StillOwnFile(writer.Handle, path, writer.FileSize)) {
    (void)::unlink(path);
  }
  CloseMovieFile(writer);
}

std::string DescribeMovieStatus(const MovieWriter& writer, MovieStatus status,
                                const std::string& path) {
  std::string text = std::string(to_string(status)) + " " + path;
  if (status == MovieStatus::MovieFull) {
    return text +
           (writer.RecordCount >= kMaxMovieRecords
                ? ": it holds " + std::to_string(kMaxMovieRecords) +
                      " records, the most that a movie may have"
                : ": one more record would take it past 4 GiB, the most that a movie may have");
  }
  if (status == MovieStatus::CannotCreateFile && writer.LastError == EWOULDBLOCK) {
    return text + ": another movie is being written to it";
  }
  if (status != MovieStatus::Ok && writer.LastError != 0) {
    text += ": ";
    text += std::strerror(writer.LastError);
  }
  return text;
}

}  // namespace brisklet
