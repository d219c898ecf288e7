// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the buttons that drive the movie, the three bars, the
// preview panel and the status label, and the frame timer.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "encoder/encoder_state.h"
#include "shell/movie_driver.h"

class QFileDialog;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
namespace brisklet {
class TimerRecording;
class VideoConversion;
}  // namespace brisklet

class TForm1 : public QWidget, public brisklet::Presentation {
  Q_OBJECT

 public:
  TForm1();
  ~TForm1() override;

  // Components, in the order the window declares them.
  QToolButton* NewBtn;
  QToolButton* RecBtn;
  QToolButton* StopBtn;
  QSlider* Bright;
  QSlider* Contr;
  QSlider* Cth;
  QToolButton* PauseBtn;
  QLabel* Image2;
  QLabel* Image3;
  QLabel* Image4;
  QFileDialog* FileDlg;
  QTimer* Timer1;
  QLabel* Pv;
  QToolButton* SpeedButton1;
  QLabel* Info;

  // Handlers.
  void NewBtnClick();
  void RecBtnClick();
  void PauseBtnClick();
  void StopBtnClick();
  void SpeedButton1Click();
  void BrightChange();
  void Timer1Timer();

  // The preview and the status line, as the frame tick and Stop show them.
  void DrawPreview(const brisklet::EncoderState& state) override;
  void ShowStatus(const char* statusText) override;
  // PreviewImage (three equal bytes a pixel, w by h) with rect outlined.
  void DrawPreviewPicture(const uint8_t* previewImage, int w, int h, const brisklet::Rect& rect);
  // Wipes the preview panel to white at once, as New does.
  void ClearPreview();

  // Converting a video file in this window: a drop, Pv's menu, the command line.
  brisklet::VideoConversion* Conversion;

  // When set, New takes the movie's file name from here instead of running
  // FileDlg; an empty name is a cancelled dialog.
  std::function<QString()> FileDlgAnswer;
  // The movie's file name from FileDlg (or FileDlgAnswer); "" if cancelled.
  QString RunFileDlg();
  // RunFileDlg, refusing with the error box what brisklet-convert refuses as
  // its movie (a folder, a pipe); "" if cancelled or refused.
  QString ChooseMovieFile();
  // The error box of New: "Error", the error icon, an OK button.
  void ShowError(const QString& message);

  // The screen grab; New makes the one for this window system when none is set.
  void SetFrameSource(std::unique_ptr<brisklet::FrameSource> source);
  brisklet::FrameSource* FrameSourceInUse() const { return Source.get(); }

  brisklet::EncoderState& State() { return *Encoder; }
  bool MovieRunning() const { return Driver != nullptr; }

  // The movie buttons follow the state of the window: idle, or what the
  // driver of the movie under way says.
  brisklet::WindowState WindowStateNow() const;
  void ShowButtons();
  // From New on, driver drives the movie and the buttons press it.
  void DriveMovie(brisklet::MovieDriver& driver);
  // Told by the driver once its movie is closed: the window is idle again,
  // and a close that waited for the movie goes on.
  void MovieEnded();
  // Whether a close of the window waits for the movie to end.
  bool ClosingWhenEnded() const { return CloseWhenEnded; }

  // Whether Bright or Contr has moved since the program started. Until one
  // has, every movie keeps the start-up exposure (BrightnessOffset 0,
  // ContrastDivisor 1024), not the one the bars' start places would give.
  bool ExposureMoved() const { return BarsMoved; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool StartMovie(const QString& path);
  // New goes on with path once the grab is made.
  void MakeSourceThenStart(const QString& path);
  void StopForLostScreen();

  // Allocated once: the state is too big for the stack and lives from start to exit.
  std::unique_ptr<brisklet::EncoderState> Encoder;
  std::unique_ptr<brisklet::FrameSource> Source;
  std::unique_ptr<brisklet::TimerRecording> Recorder;  // drives a recording
  brisklet::MovieDriver* Driver = nullptr;             // of the movie under way; null while idle
  bool CloseWhenEnded = false;                         // the window closes once the movie has ended
  bool BarsMoved = false;                              // see ExposureMoved
  QImage PvCanvas;  // what Pv shows inside its border: white, the picture, the outline
};

extern TForm1* Form1;
