// SPDX-License-Identifier: GPL-3.0-or-later
// Raw frames back to back from a file or standard input, one a tick.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "convert/frame_input.h"
#include "util/result.h"

namespace brisklet {

class RawFrameInput final : public FrameInput {
 public:
  // Frames of frameBytes bytes each (CaptureBytes of the movie's
  // parameters); path "-" reads standard input. A failure says why the file
  // cannot be opened.
  static Result<std::unique_ptr<RawFrameInput>> Open(const std::string& path, size_t frameBytes);
  ~RawFrameInput() override;

  // Reads the first frame, waiting for it on a pipe; it is kept for the first Grab.
  bool Probe() override;
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;
  std::string Problem() const override { return problem_; }
  // Of a regular file, from its size; -1 for a pipe.
  int64_t ExpectedTicks() const override;

 private:
  RawFrameInput(int handle, std::string name, int64_t size, size_t frameBytes);
  GrabResult Read(uint8_t* buffer);
  int handle_;
  std::string name_;
  int64_t size_;  // of a regular file, or -1
  size_t frameBytes_;
  int64_t frames_ = 0;          // read so far
  std::vector<uint8_t> first_;  // the probed first frame, until the first Grab takes it
  bool probed_ = false;
  GrabResult probe_ = GrabResult::Failed;
  std::string problem_;
};

}  // namespace brisklet
