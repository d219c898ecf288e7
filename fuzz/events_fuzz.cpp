// SPDX-License-Identifier: GPL-3.0-or-later
// The events file's fuzz target: whatever the bytes, the parser either
// gives events in the order they apply, each value in its bar's range, or
// one line that says which line is wrong.
#include "fuzz/events_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/events.h"

namespace brisklet {

const char* FuzzEvents(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Result<std::vector<SessionEvent>> parsed = ParseEvents(text);
  if (!parsed) {
    if (parsed.Error().rfind("line ", 0) != 0) return "a fault that names no line";
    return nullptr;
  }
  const std::vector<SessionEvent>& events = *parsed;
  for (size_t i = 0; i < events.size(); ++i) {
    const SessionEvent& e = events[i];
    if (e.Tick < 0) return "a tick before the first";
    if (i > 0 && events[i - 1].Tick > e.Tick) return "events out of the order they apply";
    const bool bar = e.Action == EventAction::Bright || e.Action == EventAction::Contr ||
                     e.Action == EventAction::Cth;
    const int32_t max = e.Action == EventAction::Cth ? 128 : bar ? 1024 : 0;
    if (e.Value < 0 || e.Value > max) return "a value outside its bar";
  }
  return nullptr;
}

}  // namespace brisklet

// The replay test links both targets, so it leaves out their entries.
#ifndef BRISKLET_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const char* broken = brisklet::FuzzEvents(data, size)) {
    std::fprintf(stderr, "the events parser broke its word: %s\n", broken);
    std::abort();
  }
  return 0;
}
#endif
