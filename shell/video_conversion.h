// SPDX-License-Identifier: GPL-3.0-or-later
// Converting a video file in the main window. Three ways lead in: brisklet
// VIDEO on the command line, a video file dropped on the window, and the
// preview panel's menu item "Convert a video file...". Each runs the save
// dialog of New (suggesting the video's name with ".mvi") and the properties
// dialog; then the conversion runs on a worker thread while the window shows
// its pictures and counts, and the buttons and bars work as in a recording.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "moviefile/movie_format.h"
#include "shell/movie_driver.h"

class QAction;
class QEvent;
class QFileDialog;
class QMenu;
class TForm1;

namespace brisklet {

// The preview follows a conversion that runs many times faster than real
// time at the pace of a recording: a new picture at most once a tick.
constexpr std::chrono::milliseconds kPreviewRefreshGap{TickMilliseconds(kFrameDelayCode)};

// Says when the next picture may be shown: at the first ask, then once gap
// has gone by since the last picture shown.
class RefreshPacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RefreshPacer(Clock::duration gap) : Gap(gap) {}
  bool Due(Clock::time_point now);

 private:
  Clock::duration Gap;
  Clock::time_point Last{};
  bool Shown = false;
};

// The save dialog's suggestion for a movie made of videoPath: the video's
// name with ".mvi", beside it.
QString SuggestedMovieName(const QString& videoPath);

struct ConversionWorker;
struct SessionResult;

class VideoConversion : public QObject, public MovieDriver {
  Q_OBJECT

 public:
  explicit VideoConversion(TForm1& form);
  // Stops a conversion that still runs and waits for its worker: at exit,
  // once the window has gone.
  ~VideoConversion() override;

  // The two dialogs, then the conversion of videoPath. Does nothing while a
  // movie or a conversion runs.
  void ConvertVideoFile(const QString& videoPath);

  // From the start of the conversion until its end has been shown.
  bool Running() const;

  // The buttons, during a conversion: Record and Pause switch writing on and
  // off (a paused conversion waits), Stop ends it early; the window turns
  // idle once the worker has closed the movie. Nothing here waits for the worker.
  void Record() override;
  void Pause() override;
  void Stop() override;
  WindowState State() const override;

  QMenu* PvMenu;          // the preview panel's menu, while no movie runs
  QAction* ConvertAct;    // its one item, "Convert a video file..."
  QFileDialog* VideoDlg;  // asks ConvertAct for the video
  // When set, ConvertAct takes the video's name from here instead of running
  // VideoDlg; an empty name is a cancelled dialog.
  std::function<QString()> VideoDlgAnswer;
  // When set, called on the worker thread after every tick with the number
  // of ticks converted; the conversion goes on when it returns.
  std::function<void(int64_t ticks)> AfterTick;

 signals:
  // The conversion has ended and the window is idle again.
  void Finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConvertActClick();
  QString VideoFileProblem(const QString& videoPath) const;
  void StartConversion(const QString& videoPath, const QString& moviePath);
  void ShowProgress();
  void Finish();
  void ShowFault(const SessionResult& result);

  TForm1& Form;
  bool Paused = false;    // Pause was pressed last
  bool Stopping = false;  // Stop was pressed
  std::unique_ptr<ConversionWorker> Worker;
};

}  // namespace brisklet
