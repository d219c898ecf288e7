// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/raw_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "convert/input_file.h"

namespace brisklet {

// Reads frames of one fixed size from a file or standard input, one for each successful Grab.
// Probe may read the first frame early, keeping the outcome in probe_ and the picture in first_,
// and Grab hands that picture out before reading on. Read serves both, counts whole frames and
// words the failures.
Result<std::unique_ptr<RawFrameInput>> RawFrameInput::Open(const std::string& path,
                                                           size_t frameBytes) {
  if (path == "-")
    return std::unique_ptr<RawFrameInput>(
        new RawFrameInput(STDIN_FILENO, "standard input", -1, frameBytes));
  const Result<OpenedFile> file = OpenInputFile(path);
  if (!file) return Failure{file.Error()};
  const int64_t size = S_ISREG(file->Info.st_mode) ? file->Info.st_size : -1;
  return std::unique_ptr<RawFrameInput>(new RawFrameInput(file->Handle, path, size, frameBytes));
}

RawFrameInput::RawFrameInput(int handle, std::string name, int64_t size, size_t frameBytes)
    : handle_(handle), name_(std::move(name)), size_(size), frameBytes_(frameBytes) {}

RawFrameInput::~RawFrameInput() {
  if (handle_ != STDIN_FILENO) ::close(handle_);
}

int64_t RawFrameInput::ExpectedTicks() const {
  // Division drops a partial last frame: 1000 bytes at 300 a frame give 3.
  return size_ >= 0 && frameBytes_ > 0 ? size_ / static_cast<int64_t>(frameBytes_) : -1;
}

bool RawFrameInput::Probe() {
  if (!probed_) {
    probed_ = true;
    first_.resize(frameBytes_);
    probe_ = Read(first_.data());
    // An empty first_ tells Grab that no picture is waiting.
    if (probe_ != GrabResult::Picture) first_ = {};
  }
  return probe_ == GrabResult::Picture;
}

GrabResult RawFrameInput::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  if (CaptureBytes(params) != frameBytes_) {
    problem_ = "a grab of " + std::to_string(CaptureBytes(params)) + " bytes was asked for, not " +
               std::to_string(frameBytes_);
    return GrabResult::Failed;
  }
  // The failed probe may have used up part of a frame, so its outcome is repeated rather than
  // reading on from there.
  if (probed_ && probe_ != GrabResult::Picture) return probe_;
  if (!first_.empty()) {
    std::memcpy(captureBuffer, first_.data(), frameBytes_);
    first_ = {};
    return GrabResult::Picture;
  }
  return Read(captureBuffer);
}

GrabResult RawFrameInput::Read(uint8_t* buffer) {
  size_t got = 0;
  while (got < frameBytes_) {
    // A pipe may give fewer bytes than asked for, so the loop adds up reads until the frame is
    // whole or the input ends.
    const ssize_t n = ::read(handle_, buffer + got, frameBytes_ - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem_ = "cannot read " + name_ + ": " + std::strerror(errno);
      return GrabResult::Failed;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == frameBytes_) {
    ++frames_;
    return GrabResult::Picture;
  }
  // Running out exactly between frames is a normal end, but only after at least one whole frame.
  if (got == 0 && frames_ > 0) return GrabResult::End;
  if (got == 0) {
    problem_ = name_ + " holds no frames";
    return GrabResult::Failed;
  }
  // After 2 whole frames and 100 more bytes, the message names frame 3 and 100 bytes left over.
  problem_ = name_ + " ends inside frame " + std::to_string(frames_ + 1) + ": " +
             std::to_string(got) + " bytes left over (a frame is " + std::to_string(frameBytes_) +
             " bytes); the " + std::to_string(frames_) + " whole frames before it were converted";
  return GrabResult::Failed;
}

}  // namespace brisklet
