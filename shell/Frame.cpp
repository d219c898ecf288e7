// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Frame.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWindow>
#include <QtMath>

#include "shell/Control.h"
#include "shell/fonts.h"
#include "shell/window_hints.h"
#include "shell/window_system.h"

TFrameForm* FrameForm = nullptr;

namespace {

constexpr char kCaption[] = " Video frame";
// The hole's client position; Bevel1 frames it with one pixel on every side
// and leaves a border of 3 pixels at the left and 2 at the right.
constexpr int kHoleLeft = 4;
constexpr int kHoleTop = 1;
constexpr int kExtraWidth = 8;   // client width = hole width + 8
constexpr int kExtraHeight = 2;  // client height = hole height + 2

// After a showing the window manager may still place the window anew (sway
// centres every floating X11 window it maps): the place is checked every
// kPlaceCheckMs until it has held for kPlaceHeldChecks turns, for at most
// kPlaceChecks turns, and asked for again at most every kPlaceAskEvery.
constexpr int kPlaceCheckMs = 50;
constexpr int kPlaceHeldChecks = 6;
constexpr int kPlaceChecks = 60;
constexpr int kPlaceAskEvery = 4;

}  // namespace

TFrameForm::TFrameForm()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      NativeHoleSize(96, 72) {
  setObjectName("FrameForm");
  setWindowTitle(kCaption);
  setFont(brisklet::SansSerifFont());
  setMinimumHeight(40);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));  // button face
  setPalette(palette);
  setAutoFillBackground(true);

  PlaceFollowUp = new QTimer(this);
  PlaceFollowUp->setInterval(kPlaceCheckMs);
  connect(PlaceFollowUp, &QTimer::timeout, this, &TFrameForm::FollowUpPlace);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel1->setLineWidth(1);
  brisklet::AskForFrame(*this, brisklet::WindowFrameKind::ToolWindow);
}

void TFrameForm::SetMovieSize(int w, int h, int z) {
  NativeHoleSize = QSize(w * z, h * z);
  const QRect hole = HoleRect();
  setFixedSize(hole.width() + kExtraWidth, hole.height() + kExtraHeight);
  Bevel1->setGeometry(hole.left() - 1, hole.top() - 1, hole.width() + 2, hole.height() + 2);
  CutHole();
}

void TFrameForm::CutHole() {
  if (TransparentHole) {
    // Painted transparent by paintEvent; only the clicks need the shape.
    clearMask();
    brisklet::LetClicksThroughHole(*this, NativeHoleRect());
    update();
    return;
  }
  // The window is everything but the hole, so the pixels and the clicks
  // under the hole belong to the window below. The mask is in client
  // coordinates and the window cannot be resized, so it stays right when the
  // window is dragged, with or without decorations from a window manager.
  setMask(QRegion(rect()).subtracted(QRegion(HoleRect())));
}

QRect TFrameForm::HoleRect() const {
  // On a scaled desktop the hole still covers W*z by H*z screen pixels.
  const qreal ratio = devicePixelRatioF();
  return QRect(kHoleLeft, kHoleTop, qCeil(NativeHoleSize.width() / ratio - 1e-6),
               qCeil(NativeHoleSize.height() / ratio - 1e-6));
}

QRect TFrameForm::NativeHoleRect() const {
  const qreal ratio = devicePixelRatioF();
  return QRect(qRound(kHoleLeft * ratio), qRound(kHoleTop * ratio), NativeHoleSize.width(),
               NativeHoleSize.height());
}

QPoint TFrameForm::CaptureOrigin() const {
  return mapToGlobal(Bevel1->geometry().topLeft() + QPoint(1, 1));
}

void TFrameForm::UseTransparentHole() {
  if (TransparentHole) return;
  TransparentHole = true;
  // A window with an alpha channel; one made without it is made again.
  const bool shown = isVisible();
  if (testAttribute(Qt::WA_WState_Created)) destroy();
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  winId();  // made now, so that the input shape can be set on it
  CutHole();
  if (shown) show();
}

void TFrameForm::paintEvent(QPaintEvent* event) {
  if (!TransparentHole) {
    QWidget::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.fillRect(HoleRect(), Qt::transparent);
}

void TFrameForm::FormClose() { Form1->StopBtnClick(); }

void TFrameForm::closeEvent(QCloseEvent* event) {
  if (Form1->MovieRunning()) FormClose();
  event->accept();
}

void TFrameForm::ShowForMovie() {
  // Shown again, a window would be placed anew by the window manager: asking
  // for the old place keeps the hole over the video from one movie to the
  // next. A larger window than last time is moved just enough to fit there.
  if (KeptPlace && !isVisible()) {
    brisklet::PlaceOnItsScreen(*this, *KeptPlace);
    // Asked as the window's own place (not its frame's) and as one the user
    // chose (USPosition), which window managers keep rather than place anew.
    if (windowHandle()) windowHandle()->setPosition(geometry().topLeft());
    // Where it had to move to fit, the screen check places it (see
    // PlaceOnItsScreen); else the exact pixel it was at is asked for.
    if (KeptRootPlace && pos() == *KeptPlace) {
      WantedRootPlace = *KeptRootPlace;
      PlaceChecks = PlaceAgreed = 0;
      PlaceAskedAt = -kPlaceAskEvery;
      PlaceFollowUp->start();
    }
  }
  // Minimised during the last movie, it would open minimised, out of sight.
  brisklet::BringBack(*this);
  show();
  raise();
}

void TFrameForm::FollowUpPlace() {
  if (!isVisible() || ++PlaceChecks > kPlaceChecks) {
    PlaceFollowUp->stop();
    return;
  }
  if (!windowHandle() || !windowHandle()->isExposed()) return;
  const std::optional<QPoint> now = brisklet::NativePlace(*this);
  if (!now) return;
  if (*now == WantedRootPlace) {
    if (++PlaceAgreed >= kPlaceHeldChecks) PlaceFollowUp->stop();
    return;
  }
  PlaceAgreed = 0;
  if (PlaceChecks - PlaceAskedAt < kPlaceAskEvery) return;  // the last request is on its way
  PlaceAskedAt = PlaceChecks;
  brisklet::AskForNativePlace(*this, WantedRootPlace, *now);
}

void TFrameForm::setVisible(bool visible) {
  if (!visible && isVisible()) {
    // Read while the window is still up: the window manager's moves (a key,
    // a script, its own placing) are there, whether or not Qt saw them.
    KeptPlace = pos();
    KeptRootPlace = brisklet::NativePlace(*this);
    PlaceFollowUp->stop();
  }
  QWidget::setVisible(visible);
}

void TFrameForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  PlaceFollowUp->stop();  // the user takes it elsewhere
  // A window manager moves it as from its title bar; without one it follows
  // the pointer here. The hole is no part of the window and gets no clicks.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  DragStart = event->globalPosition().toPoint();
  DragFrom = pos();
}

void TFrameForm::mouseMoveEvent(QMouseEvent* event) {
  if (!DragStart || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  move(DragFrom + event->globalPosition().toPoint() - *DragStart);
}

void TFrameForm::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) DragStart.reset();
  QWidget::mouseReleaseEvent(event);
}
