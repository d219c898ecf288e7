// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted session: what the user would press and move, and at which tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace brisklet {

enum class EventAction { Record, Pause, Stop, Bright, Contr, Cth };

struct SessionEvent {
  int64_t Tick = 0;  // applied just before this 0-based tick
  EventAction Action = EventAction::Record;
  int32_t Value = 0;  // the bar's position for Bright, Contr and Cth
};

// Parses "TICK ACTION [VALUE]" lines; blank lines and lines starting with '#'
// are skipped, and so is a UTF-8 byte-order mark at the start, which some
// editors write. A fault is "line N: ...". The events come back in the order
// in which they are applied.
Result<std::vector<SessionEvent>> ParseEvents(const std::string& text);

// Reads and parses the events file at path (a pipe is read to its end; at
// most 16 MiB). A fault is one line that names the file.
Result<std::vector<SessionEvent>> ReadEventsFile(const std::string& path);

}  // namespace brisklet
