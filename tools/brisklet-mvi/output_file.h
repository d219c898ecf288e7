// SPDX-License-Identifier: GPL-3.0-or-later
// A file that render writes, whole or not at all: a picture goes into a
// temporary file beside its name and is renamed over it once complete, so a
// failure (a full disk, the file size limit) leaves what was there before;
// a replaced file keeps its mode. A
// device or a pipe is written straight, and a pipe that no program reads is
// refused at once instead of waited on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/result.h"

namespace brisklet {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();  // an unfinished temporary file is removed

  // Each fails with "path: why": the system's reason, or "it is a folder".
  Result<> Open(const std::string& path);
  // Writes all the bytes.
  Result<> Write(const uint8_t* bytes, size_t count);
  // Closes the file and puts it in place.
  Result<> Finish();

 private:
  void Abandon();
  std::string path_;       // the name asked for
  std::string target_;     // the file it names (a link followed)
  std::string temporary_;  // the file being written; empty when writing target_ itself
  int handle_ = -1;
};

// Writes the bytes into the file at path itself, keeping the file (its
// inode, mode and links) that another program may hold open; a file not
// there yet, a device or a pipe is written as OutputFile writes it. Stop
// signals wait until it is done, and a failure leaves the file as it was or
// empty, never cut short. Fails with "path: why".
Result<> WriteFileInPlace(const std::string& path, const uint8_t* bytes, size_t count);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary files of
// outputs not yet finished and end the program with 128 + the signal.
void RemoveTemporaryFilesOnSignal();

}  // namespace brisklet
