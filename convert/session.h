// One run of the converter: New, Record, a tick per frame, Stop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "convert/events.h"
#include "convert/frame_input.h"
#include "tools/brisklet-convert/options.h"

namespace brisklet {

struct SessionResult {
  bool Ok = true;
  std::string Status;   // "N frames, K kbytes", as the window shows it at Stop
  std::string Problem;  // one line, when not Ok or worth a remark
  int64_t Ticks = 0;
};

// Called after every tick with the number of ticks so far; for progress.
using TickObserver = std::function<void(int64_t ticks)>;

// Makes options.Output from the frames of input, scripted by events.
SessionResult RunSession(const ConvertOptions& options, FrameInput& input,
                         const std::vector<SessionEvent>& events,
                         const TickObserver& observer = nullptr);

}  // namespace brisklet
