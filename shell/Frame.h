// The capture frame window " Video frame": a small always-on-top tool window
// with a see-through hole; the pixels under the hole are the movie's picture.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QFrame;

class TFrameForm : public QWidget {
  Q_OBJECT

 public:
  TFrameForm();

  QFrame* Bevel1;  // the lowered box, one pixel wide, around the hole

  // Sizes the window for a movie of w by h pixels at zoom factor z (1 or 2)
  // and cuts the hole: W*z by H*z screen pixels at client position (4, 1).
  void SetMovieSize(int w, int h, int z);

  // Screen position (in the window system's logical pixels) of the hole's
  // top-left pixel: Bevel1's top-left corner plus (1, 1).
  QPoint CaptureOrigin() const;

  // The hole in client coordinates, logical pixels.
  QRect HoleRect() const;
  // The hole in client coordinates, in the screen's own pixels: what the grab reads.
  QRect NativeHoleRect() const;

  // The Stop sequence of the main window: closing the frame window ends the movie.
  void FormClose();

  // From now on the hole is transparent pixels that take no clicks, rather
  // than cut out of the window: a compositor's screen cast shows what lies
  // under transparent pixels, but a cut-out part as black.
  void UseTransparentHole();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void CutHole();

  QSize NativeHoleSize;  // W*z by H*z
  bool TransparentHole = false;
};

extern TFrameForm* FrameForm;
