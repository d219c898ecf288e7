#include "shell/Frame.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <QtMath>

#include "shell/Control.h"
#include "shell/fonts.h"
#include "shell/window_hints.h"
#ifdef BRISKLET_X11
#include "shell/x11_window.h"
#endif

TFrameForm* FrameForm = nullptr;

namespace {

constexpr char kCaption[] = " Video frame";
// The hole's client position; Bevel1 frames it with one pixel on every side
// and leaves a border of 3 pixels at the left and 2 at the right.
constexpr int kHoleLeft = 4;
constexpr int kHoleTop = 1;
constexpr int kExtraWidth = 8;   // client width = hole width + 8
constexpr int kExtraHeight = 2;  // client height = hole height + 2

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
#ifdef BRISKLET_X11
    brisklet::SetX11InputHole(*this, NativeHoleRect());
#endif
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
  if (KeptPlace && !isVisible()) brisklet::PlaceOnItsScreen(*this, *KeptPlace);
  // Minimised during the last movie, it would open minimised, out of sight.
  brisklet::BringBack(*this);
  show();
  raise();
}

void TFrameForm::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) KeptPlace = pos();  // hidden by Stop, not minimised
  QWidget::hideEvent(event);
}

void TFrameForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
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
