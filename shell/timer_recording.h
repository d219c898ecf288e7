// SPDX-License-Identifier: GPL-3.0-or-later
// A recording in the main window: the frame timer ticks from New on, Record
// and Pause switch writing on and off, and Stop ends the movie at once.
#pragma once

#include "shell/movie_driver.h"

class TForm1;

namespace brisklet {

class TimerRecording final : public MovieDriver {
 public:
  explicit TimerRecording(TForm1& form) : Form(form) {}

  // Ticks the movie that the window's state has begun, paused, every tick.
  void Start(int tickMilliseconds);
  void Record() override;
  void Pause() override;
  void Stop() override;
  WindowState State() const override;

 private:
  TForm1& Form;
  bool Recording = false;  // RecordRequested, as the buttons last set it
};

}  // namespace brisklet
