// SPDX-License-Identifier: GPL-3.0-or-later
// The screen cast's PipeWire streams, read on PipeWire's own thread: each
// stream keeps the newest frame it delivered, and a grab reads it under a
// short lock without ever waiting for a new one (frames come only when the
// screen changes).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/hole_mapping.h"
#include "util/result.h"

namespace brisklet {

// The byte offsets of blue, green and red in a pixel of one of the
// layouts of four bytes a pixel that compositors send (a spa_video_format);
// false for any other.
bool PixelLayout(uint32_t format, int& blue, int& green, int& red);

class PipeWireCast {
 public:
  // Connects through the PipeWire remote fd (taken over and closed in
  // every case) to the given nodes; the reason where it cannot.
  static Result<std::unique_ptr<PipeWireCast>> Open(int fd, const std::vector<uint32_t>& nodes);
  ~PipeWireCast();
  PipeWireCast(const PipeWireCast&) = delete;
  PipeWireCast& operator=(const PipeWireCast&) = delete;

  size_t StreamCount() const;

  // Calls read(frame, context) with the newest frame of stream i, held
  // while read runs; false, and read not called, when the stream has
  // delivered none yet.
  using ReadFrame = void (*)(const CastFrame& frame, void* context);
  bool ReadNewest(size_t i, ReadFrame read, void* context) const;

  // The frames stream i has delivered so far.
  uint64_t Frames(size_t i) const;

  // True once a stream ended or broke, or the connection was lost: the
  // picture no longer follows the screen.
  bool Failed() const;

  struct State;

 private:
  explicit PipeWireCast(std::unique_ptr<State> state);
  std::unique_ptr<State> Connection;  // the PipeWire loop, its streams and their newest buffers
};

}  // namespace brisklet
