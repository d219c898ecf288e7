#include "convert/raw_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "convert/input_file.h"

namespace brisklet {

std::unique_ptr<RawFrameInput> RawFrameInput::Open(const std::string& path, std::string& error) {
  if (path == "-")
    return std::unique_ptr<RawFrameInput>(new RawFrameInput(0, "standard input", -1));
  struct stat info;
  const int handle = OpenInputFile(path, info, error);
  if (handle < 0) return nullptr;
  return std::unique_ptr<RawFrameInput>(
      new RawFrameInput(handle, path, S_ISREG(info.st_mode) ? info.st_size : -1));
}

RawFrameInput::RawFrameInput(int handle, std::string name, int64_t size)
    : handle_(handle), name_(std::move(name)), size_(size) {}

RawFrameInput::~RawFrameInput() {
  if (handle_ != STDIN_FILENO) ::close(handle_);
}

void RawFrameInput::SetFrameBytes(size_t frameBytes) {
  if (size_ >= 0) expectedFrames_ = size_ / static_cast<int64_t>(frameBytes);
}

FrameRead RawFrameInput::ReadFrame(uint8_t* buffer, size_t frameBytes) {
  size_t got = 0;
  while (got < frameBytes) {
    const ssize_t n = ::read(handle_, buffer + got, frameBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem_ = "cannot read " + name_ + ": " + std::strerror(errno);
      return FrameRead::Error;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == frameBytes) {
    ++frames_;
    return FrameRead::Frame;
  }
  if (got == 0 && frames_ > 0) return FrameRead::End;
  if (got == 0) {
    problem_ = name_ + " holds no frames";
    return FrameRead::Error;
  }
  problem_ = name_ + " ends inside frame " + std::to_string(frames_ + 1) + ": " +
             std::to_string(got) + " bytes left over (a frame is " + std::to_string(frameBytes) +
             " bytes); the " + std::to_string(frames_) + " whole frames before it were converted";
  return FrameRead::Error;
}

}  // namespace brisklet
