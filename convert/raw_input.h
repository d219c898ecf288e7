// Raw frames back to back from a file or standard input.
#pragma once

#include <memory>
#include <string>

#include "convert/frame_input.h"

namespace brisklet {

class RawFrameInput final : public FrameInput {
 public:
  // path "-" reads standard input. Returns null with a message when it cannot be opened.
  static std::unique_ptr<RawFrameInput> Open(const std::string& path, std::string& error);
  ~RawFrameInput() override;

  FrameRead ReadFrame(uint8_t* buffer, size_t frameBytes) override;
  std::string Problem() const override { return problem_; }
  int64_t ExpectedFrames() const override { return expectedFrames_; }
  void SetFrameBytes(size_t frameBytes);  // for ExpectedFrames of a regular file

 private:
  RawFrameInput(int handle, std::string name, int64_t size);
  int handle_;
  std::string name_;
  int64_t size_;  // of a regular file, or -1
  int64_t frames_ = 0;
  int64_t expectedFrames_ = -1;
  std::string problem_;
};

}  // namespace brisklet
