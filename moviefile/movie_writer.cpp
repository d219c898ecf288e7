#include "moviefile/movie_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "moviefile/movie_format.h"

namespace brisklet {

const char* to_string(MovieStatus status) {
  switch (status) {
    case MovieStatus::Ok:
      return "OK";
    case MovieStatus::CannotCreateFile:
      return "Cannot create file";
    case MovieStatus::CannotWriteFile:
      return "Cannot write file";
  }
  return "Unknown movie file status";
}

namespace {

// Writes all count bytes, resuming after interrupted or partial writes; false
// when the system refuses the rest (a full disk, a broken device).
bool WriteAll(int handle, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(handle, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Back to the end of the last whole record, so that the file stays readable.
void CutToRecordStart(MovieWriter& writer) {
  if (writer.Handle >= 0) {
    (void)::ftruncate(writer.Handle, kMovieHeaderSize + static_cast<off_t>(writer.RecordStart));
  }
  writer.BytesWritten = writer.RecordStart;
}

}  // namespace

MovieStatus CreateMovieFile(MovieWriter& writer, const char* path) {
  CloseMovieFile(writer);
  writer = MovieWriter{};
  // Opened without O_TRUNC: a file that another movie is still writing must
  // be refused before anything of it is lost.
  int handle = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (handle < 0) return MovieStatus::CannotCreateFile;
  struct stat info;
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0 || ::fstat(handle, &info) != 0 ||
      (S_ISREG(info.st_mode) && ::ftruncate(handle, 0) != 0)) {
    ::close(handle);
    return MovieStatus::CannotCreateFile;
  }
  writer.Handle = handle;
  return MovieStatus::Ok;
}

MovieStatus WriteMovieHeader(MovieWriter& writer, int width, int height, int frameDelayCode) {
  uint8_t header[kMovieHeaderSize];
  BuildMovieHeader(width, height, frameDelayCode, header);
  if (writer.Handle < 0 || !WriteAll(writer.Handle, header, sizeof header)) {
    writer.Failed = true;
    return MovieStatus::CannotWriteFile;
  }
  return MovieStatus::Ok;
}

MovieStatus WriteCounted(MovieWriter& writer, bool latch, const uint8_t* bytes, int32_t count) {
  if (!latch) return MovieStatus::Ok;
  if (writer.Failed) return MovieStatus::CannotWriteFile;
  if (writer.Handle < 0 || !WriteAll(writer.Handle, bytes, static_cast<size_t>(count))) {
    CutToRecordStart(writer);
    writer.Failed = true;
    return MovieStatus::CannotWriteFile;
  }
  writer.BytesWritten += count;
  return MovieStatus::Ok;
}

void EndRecord(MovieWriter& writer) { writer.RecordStart = writer.BytesWritten; }

void CutUnfinishedRecord(MovieWriter& writer) {
  if (writer.BytesWritten != writer.RecordStart) CutToRecordStart(writer);
}

void CloseMovieFile(MovieWriter& writer) {
  if (writer.Handle >= 0) ::close(writer.Handle);  // closing also drops the lock
  writer.Handle = -1;
}

}  // namespace brisklet
