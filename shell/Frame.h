// SPDX-License-Identifier: GPL-3.0-or-later
// The capture frame window " Video frame": a small always-on-top tool window
// with a see-through hole; the pixels under the hole are the movie's picture.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>

class QFrame;
class QTimer;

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

  // Shows the window for a movie: at the first New where the window system
  // puts it, later where the last movie left it, however it was moved
  // there (a drag, the window manager, a script); never minimised.
  void ShowForMovie();
  // Hidden by the program (Stop, a failed movie, the close box), the window
  // keeps its place for the next movie.
  void setVisible(bool visible) override;
  // From now on the hole is transparent pixels that take no clicks, rather
  // than cut out of the window: a compositor's screen cast shows what lies
  // under transparent pixels, but a cut-out part as black.
  void UseTransparentHole();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // A drag on the border around the hole moves the window, also where no
  // window manager gives it a title bar.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CutHole();
  // Checks the window's place on the X server for a while after it is shown,
  // and asks again for the kept one while the window manager put it elsewhere.
  void FollowUpPlace();

  QSize NativeHoleSize;                 // W*z by H*z
  bool TransparentHole = false;         // the hole is alpha 0 pixels, not a cut
  std::optional<QPoint> KeptPlace;      // the outer frame's place when the last movie ended
  std::optional<QPoint> KeptRootPlace;  // the window's own top-left on the X server then
  QPoint WantedRootPlace;               // where the follow-up brings the window's top-left
  QTimer* PlaceFollowUp;                // runs FollowUpPlace while the window settles
  int PlaceChecks = 0;                  // FollowUpPlace's turns since the showing
  int PlaceAgreed = 0;                  // of which the last ones found the window in place
  int PlaceAskedAt = 0;                 // the turn that last asked for the place
  std::optional<QPoint> DragStart;      // where the pointer went down, screen position
  QPoint DragFrom;                      // the window's place then
};

extern TFrameForm* FrameForm;
