// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window_hints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtMath>
#include <cstdint>

#include "shell/window_system.h"

namespace brisklet {

namespace {

// The Motif window manager hints (MotifHintValues).
constexpr uint32_t kMotifFunctionsGiven = 1u << 0;
constexpr uint32_t kMotifDecorationsGiven = 1u << 1;
constexpr uint32_t kMotifResize = 1u << 1;  // functions
constexpr uint32_t kMotifMove = 1u << 2;
constexpr uint32_t kMotifClose = 1u << 5;
constexpr uint32_t kMotifBorder = 1u << 1;  // decorations
constexpr uint32_t kMotifResizeHandles = 1u << 2;
constexpr uint32_t kMotifTitle = 1u << 3;
constexpr uint32_t kMotifMenu = 1u << 4;

// Neither minimise nor maximise, as function or as title bar button.
MotifHintValues HintsFor(WindowFrameKind kind) {
  uint32_t functions = kMotifMove | kMotifClose;
  uint32_t decorations = kMotifBorder | kMotifTitle;
  if (kind != WindowFrameKind::ToolWindow) decorations |= kMotifMenu;
  if (kind == WindowFrameKind::ResizableWindow) {
    functions |= kMotifResize;
    decorations |= kMotifResizeHandles;
  }
  return {kMotifFunctionsGiven | kMotifDecorationsGiven, functions, decorations, 0, 0};
}

// Writes the hints when the window is shown: the X11 window exists by then,
// and they are in place before the window manager takes the window on.
class FrameHintWriter : public QObject {
 public:
  FrameHintWriter(QWidget& window, WindowFrameKind kind) : QObject(&window), Kind(kind) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      WriteMotifHints(*static_cast<QWidget*>(watched), HintsFor(Kind));
    }
    return false;
  }

 private:
  WindowFrameKind Kind;
};

// The window manager's frame around the window, in the window's logical
// pixels: as the window manager states it on the window (it does so before
// it shows the window), else as Qt knows it.
QMargins FrameExtents(QWidget& window) {
  if (const std::optional<QMargins> stated = StatedFrameExtents(window)) {
    const qreal ratio = window.devicePixelRatioF();
    auto logical = [ratio](int pixels) { return qCeil(pixels / ratio); };
    return QMargins(logical(stated->left()), logical(stated->top()), logical(stated->right()),
                    logical(stated->bottom()));
  }
  const QRect outer = window.frameGeometry(), inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// Checks the place once more when the window is first up, since only then
// does the window manager's frame (title bar, borders) count in its size.
class PlaceChecker : public QObject {
 public:
  static constexpr char kName[] = "brisklet-place-checker";

  PlaceChecker(QWidget& window, QPoint wanted, QScreen* screen)
      : QObject(&window), Window(window), Wanted(wanted), Screen(screen) {
    setObjectName(kName);
    if (window.windowHandle() && window.isVisible()) {
      window.windowHandle()->installEventFilter(this);
    } else {
      window.installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &Window && event->type() == QEvent::Show && Window.windowHandle()) {
      Window.removeEventFilter(this);
      Window.windowHandle()->installEventFilter(this);
    } else if (watched == Window.windowHandle() && event->type() == QEvent::Expose &&
               Window.windowHandle()->isExposed()) {
      Window.windowHandle()->removeEventFilter(this);
      if (Screen) {
        const QMargins frame = FrameExtents(Window);
        const QPoint place =
            PlaceOnScreen(QRect(Wanted, Window.size().grownBy(frame)), Screen->availableGeometry());
        // Where it fits, the window already went where it was asked to. Else
        // the window itself is placed, so that Qt's own idea of the frame
        // (which may still be unknown here) does not count.
        if (place != Wanted) {
          Window.setGeometry(QRect(place + QPoint(frame.left(), frame.top()), Window.size()));
        }
      }
      deleteLater();
    }
    return false;
  }

 private:
  QWidget& Window;
  QPoint Wanted;
  QPointer<QScreen> Screen;
};

int PlaceOnAxis(int start, int length, int screenStart, int screenLength) {
  if (length >= screenLength || start < screenStart) return screenStart;
  if (start + length > screenStart + screenLength) return screenStart + screenLength - length;
  return start;
}

}  // namespace

void AskForFrame(QWidget& window, WindowFrameKind kind) { new FrameHintWriter(window, kind); }

QPoint PlaceOnScreen(const QRect& frame, const QRect& screen) {
  return {PlaceOnAxis(frame.x(), frame.width(), screen.x(), screen.width()),
          PlaceOnAxis(frame.y(), frame.height(), screen.y(), screen.height())};
}

void PlaceOnItsScreen(QWidget& window, QPoint wanted) {
  QScreen* screen = QGuiApplication::screenAt(wanted);
  if (!screen) screen = window.screen();
  if (!screen) {
    window.move(wanted);
    return;
  }
  // Before the first showing the frame's size is the window's own.
  window.move(
      PlaceOnScreen(QRect(wanted, window.frameGeometry().size()), screen->availableGeometry()));
  delete window.findChild<QObject*>(PlaceChecker::kName, Qt::FindDirectChildrenOnly);
  new PlaceChecker(window, wanted, screen);
}

void BringBack(QWidget& window) {
  if (window.windowState() & Qt::WindowMinimized) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  }
}

}  // namespace brisklet
