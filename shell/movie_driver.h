// SPDX-License-Identifier: GPL-3.0-or-later
// What drives the movie of the main window: the frame timer of a recording
// or the worker thread of a conversion. The buttons' handlers ask neither
// which one runs; the driver says the state of the window, from which the
// buttons are shown.
#pragma once

#include "convert/movie_buttons.h"

namespace brisklet {

class MovieDriver {
 public:
  virtual ~MovieDriver() = default;
  virtual void Record() = 0;
  virtual void Pause() = 0;
  // Ends the movie, which keeps its whole records: a recording at once, a
  // conversion once its worker has closed the movie. The driver then tells
  // the window with TForm1::MovieEnded; Stop itself never waits.
  virtual void Stop() = 0;
  // Paused, Recording or Stopping, Converting...; never Idle.
  virtual WindowState State() const = 0;
};

}  // namespace brisklet
