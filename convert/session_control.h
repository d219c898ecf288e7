// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons and bars of a conversion under way: what the window's GUI
// thread presses and moves while the session runs on a worker thread, and
// what an events file presses and moves at its ticks.
//
// The presses and moves may come from any thread at any time, also before
// the session starts and after it has ended. The session takes what came in
// at the start of each tick, in the order it came: a bar's move applies from
// the next tick, and a Pause and a Record pressed between two ticks are both
// applied, in turn, as the window's buttons would be. A Record while
// recording, or a Pause while paused, does nothing: the window offers
// neither (convert/movie_buttons.h). One control serves one
// session: Stop lasts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace brisklet {

class SessionControl {
 public:
  // With waitWhilePaused, a paused session blocks at the end of its pair
  // until Record or Stop is pressed, so that nothing is read or written in
  // the meantime (the window). Without, a paused session goes on reading its
  // input, writing nothing (the command line).
  explicit SessionControl(bool waitWhilePaused = false) : waitWhilePaused_(waitWhilePaused) {}

  // A bar's new position; one outside the bar is taken as its nearest end.
  void MoveBright(int32_t position);  // 0..1024
  void MoveContr(int32_t position);   // 0..1024
  void MoveCth(int32_t position);     // 0..128
  void Record();
  void Pause();
  // The session ends before its next tick, also while it waits paused, and
  // closes the movie, which keeps every whole record.
  void Stop();
  bool StopRequested() const;
  // Whether the session is blocked, paused, waiting for Record or Stop.
  bool Waiting() const;

  // For the session, on its own thread: what came in since the last Take.
  enum class Press { Record, Pause };
  struct Changes {
    bool BrightMoved = false, ContrMoved = false, CthMoved = false;
    int32_t Bright = 0, Contr = 0, Cth = 0;  // the latest positions of the moved bars
    std::vector<Press> Presses;              // in the order pressed
    bool Stop = false;
  };
  void Take(Changes& changes);
  bool WaitsWhilePaused() const { return waitWhilePaused_; }
  // Blocks until Record or Stop has been pressed since the last Take.
  void WaitForRecordOrStop();

 private:
  const bool waitWhilePaused_;
  mutable std::mutex mutex_;
  std::condition_variable pressed_;
  Changes pending_;
  bool waiting_ = false;
};

}  // namespace brisklet
