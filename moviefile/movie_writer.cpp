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

// Writes all count bytes, resuming after interrupted or partial writes; on
// failure (a full disk, a broken device) gives the system's errno.
int WriteAll(int handle, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(handle, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes += n;
    count -= static_cast<size_t>(n);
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
  if (writer.Handle >= 0) {
    (void)::ftruncate(writer.Handle, static_cast<off_t>(kMovieHeaderSize + writer.BytesWritten));
  }
}

// Whether `extra` bytes more in the record under way would take the movie past a cap.
bool WouldOverfill(const MovieWriter& writer, int64_t extra) {
  if (writer.PendingBytes == 0 && writer.RecordCount >= kMaxMovieRecords) return true;
  return kMovieHeaderSize + writer.BytesWritten + writer.PendingBytes + extra > kMaxMovieFileSize;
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
  // Only a regular file is locked and emptied: a device such as /dev/null
  // is one inode for every program that writes to it.
  struct stat info;
  if (::fstat(handle, &info) != 0 ||
      (S_ISREG(info.st_mode) &&
       (::flock(handle, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(handle, 0) != 0))) {
    const int error = errno;
    if (mode == CreateMode::Exclusive) (void)::unlink(path);  // made here, and empty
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
  if (const int error = WriteAll(writer.Handle, header, sizeof header); error != 0) {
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
  const int error =
      WriteAll(writer.Handle, writer.Pending, static_cast<size_t>(writer.PendingBytes));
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
  struct stat open, named;
  // Only the file this writer holds: not a device, and not a file that has
  // taken its name since.
  if (writer.Handle >= 0 && ::fstat(writer.Handle, &open) == 0 && S_ISREG(open.st_mode) &&
      ::lstat(path, &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino) {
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
