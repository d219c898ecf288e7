// SPDX-License-Identifier: GPL-3.0-or-later
// The movie buttons of the main window (New, Record, Pause, Stop) in each
// state of the window: the one set of rules for what can be pressed. The
// window shows its buttons from it, and a conversion applies the presses of
// an events file only where the window would offer the button.
#pragma once

namespace brisklet {

enum class WindowState {
  Idle,              // no movie: New starts one
  Paused,            // a recording's timer ticks, nothing is written
  Recording,         // a recording writes what the frame window shows
  Stopping,          // Stop was pressed; the worker is closing the movie
  Converting,        // the worker converts a video file
  ConvertingPaused,  // the worker waits for Record or Stop
};

// Record and Pause share one place, so one of them is shown.
struct MovieButtons {
  bool NewEnabled, RecVisible, RecEnabled, PauseVisible, PauseEnabled, StopEnabled;
  bool RecOffered() const { return RecVisible && RecEnabled; }
  bool PauseOffered() const { return PauseVisible && PauseEnabled; }
};
MovieButtons ButtonsOf(WindowState state);

}  // namespace brisklet
