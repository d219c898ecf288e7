// The main window: the buttons that drive the movie, the three bars, the
// preview panel and the status label, and the frame timer.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "encoder/encoder_state.h"

class QFileDialog;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
namespace brisklet {
class VideoConversion;
}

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
  // The error box of New: "Error", the error icon, an OK button.
  void ShowError(const char* message);

  // The screen grab; New makes the one for this window system when none is set.
  void SetFrameSource(std::unique_ptr<brisklet::FrameSource> source);
  brisklet::FrameSource* FrameSourceInUse() const { return Source.get(); }

  brisklet::EncoderState& State() { return *Encoder; }
  bool MovieRunning() const;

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
  QImage PvCanvas;  // what Pv shows inside its border: white, the picture, the outline
};

extern TForm1* Form1;
