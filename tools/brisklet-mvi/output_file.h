// A file that render writes, whole or not at all: a picture goes into a
// temporary file beside its name and is renamed over it once complete, so a
// failure (a full disk, the file size limit) leaves what was there before. A
// device or a pipe is written straight, and a pipe that no program reads is
// refused at once instead of waited on.
#pragma once

#include <string>

namespace brisklet {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();  // an unfinished temporary file is removed

  // Returns an empty string, or "path: why" when it cannot be written.
  std::string Open(const std::string& path);
  // The handle to write; whoever writes through it closes it.
  int Handle() const { return handle_; }
  // Puts the written file in place, once its handle is closed.
  std::string Finish();

 private:
  void Abandon();
  std::string path_;       // the name asked for
  std::string target_;     // the file it names (a link followed)
  std::string temporary_;  // the file being written; empty when writing target_ itself
  int handle_ = -1;
};

}  // namespace brisklet
