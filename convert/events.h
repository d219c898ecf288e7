// A scripted session: what the user would press and move, and at which tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisklet {

enum class EventAction { Record, Pause, Stop, Bright, Contr, Cth };

struct SessionEvent {
  int64_t Tick = 0;  // applied just before this 0-based tick
  EventAction Action = EventAction::Record;
  int32_t Value = 0;  // the bar's position for Bright, Contr and Cth
};

// Parses "TICK ACTION [VALUE]" lines; blank lines and lines starting with '#'
// are skipped. On a fault returns false with "line N: ..." in error. The
// events come back in the order in which they are applied.
bool ParseEvents(const std::string& text, std::vector<SessionEvent>& events, std::string& error);

// Reads and parses the events file at path (a pipe is read to its end; at
// most 16 MiB). On a fault returns false with a line naming the file in error.
bool ReadEventsFile(const std::string& path, std::vector<SessionEvent>& events, std::string& error);

}  // namespace brisklet
