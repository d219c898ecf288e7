// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/session_control.h"

#include <algorithm>
#include <utility>

namespace brisklet {

// Collects bar moves and button presses from other threads in one pending record under a mutex,
// until the session fetches them with Take. A bar keeps just its latest position, while presses
// queue up. Record and Stop also wake a session blocked in WaitForRecordOrStop, which leaves the
// presses queued for the next Take.
void SessionControl::MoveBright(int32_t position) {
  const std::lock_guard lock(mutex_);
  pending_.BrightMoved = true;
  pending_.Bright = std::clamp(position, 0, 1024);
}

void SessionControl::MoveContr(int32_t position) {
  const std::lock_guard lock(mutex_);
  pending_.ContrMoved = true;
  pending_.Contr = std::clamp(position, 0, 1024);
}

void SessionControl::MoveCth(int32_t position) {
  const std::lock_guard lock(mutex_);
  pending_.CthMoved = true;
  pending_.Cth = std::clamp(position, 0, 128);
}

void SessionControl::Record() {
  {
    const std::lock_guard lock(mutex_);
    pending_.Presses.push_back(Press::Record);
  }
  // Notified after the lock is released, so the woken thread need not block again on the mutex.
  pressed_.notify_all();
}

// Wakes nobody, since a Pause cannot satisfy the condition in WaitForRecordOrStop.
void SessionControl::Pause() {
  const std::lock_guard lock(mutex_);
  pending_.Presses.push_back(Press::Pause);
}

void SessionControl::Stop() {
  {
    const std::lock_guard lock(mutex_);
    pending_.Stop = true;
  }
  pressed_.notify_all();
}

bool SessionControl::StopRequested() const {
  const std::lock_guard lock(mutex_);
  return pending_.Stop;
}

bool SessionControl::Waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_;
}

void SessionControl::Take(Changes& changes) {
  const std::lock_guard lock(mutex_);
  // Moves to 100 and then 300 between two calls arrive as one move to 300.
  changes.BrightMoved = std::exchange(pending_.BrightMoved, false);
  changes.ContrMoved = std::exchange(pending_.ContrMoved, false);
  changes.CthMoved = std::exchange(pending_.CthMoved, false);
  changes.Bright = pending_.Bright;
  changes.Contr = pending_.Contr;
  changes.Cth = pending_.Cth;
  // Swapped, so that neither side allocates once both vectors have grown.
  changes.Presses.clear();
  changes.Presses.swap(pending_.Presses);
  changes.Stop = pending_.Stop;  // Stop lasts
}

void SessionControl::WaitForRecordOrStop() {
  std::unique_lock lock(mutex_);
  waiting_ = true;
  // Tested before sleeping, so a Record still queued or an earlier Stop returns at once.
  pressed_.wait(lock, [&] {
    return pending_.Stop || std::find(pending_.Presses.begin(), pending_.Presses.end(),
                                      Press::Record) != pending_.Presses.end();
  });
  waiting_ = false;
}

}  // namespace brisklet
