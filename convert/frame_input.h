// Where brisklet-convert takes its pictures from: raw frames or a video file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brisklet {

enum class FrameRead {
  Frame,  // the buffer holds the next picture
  End,    // no more pictures
  Error,  // the input failed; Problem() says why
};

class FrameInput {
 public:
  virtual ~FrameInput() = default;
  // Fills frameBytes bytes of buffer with the next picture: W*z by H*z
  // pixels of blue, green, red, rows from the top (the CaptureBuffer layout).
  virtual FrameRead ReadFrame(uint8_t* buffer, size_t frameBytes) = 0;
  // One line naming the problem after FrameRead::Error, or a remark worth
  // printing at the end (frames skipped, bytes left over); empty if none.
  virtual std::string Problem() const = 0;
  // How many frames the input will give, or -1 if it cannot tell.
  virtual int64_t ExpectedFrames() const { return -1; }
};

}  // namespace brisklet
