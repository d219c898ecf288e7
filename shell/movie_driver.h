// What drives the movie of the main window, and the state of the window that
// its movie buttons show. A recording is driven by the frame timer, a
// conversion by its worker thread; the buttons' handlers ask neither which
// one runs, and one table gives the buttons of each state.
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

// The four movie buttons; Record and Pause share one place, so one of them is shown.
struct MovieButtons {
  bool NewEnabled, RecVisible, RecEnabled, PauseVisible, PauseEnabled, StopEnabled;
};
MovieButtons ButtonsOf(WindowState state);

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
