// SPDX-License-Identifier: GPL-3.0-or-later
// The player window: the movie flickered subframe by subframe as the phone
// shows it, or blended, with play/pause, step, a record counter and a zoom.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "tools/brisklet-mvi/mvi_player.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace brisklet {

class MoviePlayerWindow final : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(MoviePlayerWindow)

 public:
  MoviePlayerWindow(const MovieContents& movie, const PlayerOptions& options);

  void TogglePlay();
  bool Playing() const { return playing_; }
  void Step();      // the next record, and pause
  void StepBack();  // the record before, and pause
  void SetBlended(bool blended);
  void SetZoom(int zoom);

  int64_t CurrentRecord() const { return record_; }
  int ShownSubframe() const { return shownSubframe_; }  // 0..3, -1 when blended
  QString CounterText() const;
  QImage ShownImage() const { return shown_; }

  // Which subframe is on the display phaseMs into a record (0..RecordMs-1).
  static int SubframeAt(int64_t phaseMs, int tickMs, const SubframeWeights& weights);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void NameControls(QPushButton* back, QPushButton* step);
  void OnTimer();
  void SeekRecord(int64_t record);
  void PauseAt(int64_t record);
  int64_t PositionMs() const;
  void Show(int subframe);
  void UpdateCounter();

  const MovieContents& movie_;
  PlayerOptions options_;
  int recordMs_;
  int tickMs_;
  SubframeCanvas canvas_;
  int64_t record_ = -1;  // the record applied last to canvas_, -1 for none
  bool playing_ = false;
  int64_t playStartMs_ = 0;     // movie position when play was pressed
  QElapsedTimer playClock_;     // since play was pressed
  QElapsedTimer flickerClock_;  // keeps the subframes going while paused
  bool blended_ = false;
  int shownSubframe_ = -2;  // nothing shown yet
  QImage shown_;
  QTimer timer_;

  QLabel* picture_;
  QLabel* counter_;
  QPushButton* playButton_;
  QComboBox* mode_;
  QCheckBox* outline_;
  QSpinBox* zoom_;
};

}  // namespace brisklet
