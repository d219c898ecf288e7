// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/frame_hole.h"

#include <QApplication>
#include <QObject>

#include "shell/Frame.h"

namespace brisklet {

namespace {

// A child of the frame window, so that the portal's answers still to come
// go with the window.
class FrameHole final : public QObject, public HoleWindow {
 public:
  explicit FrameHole(TFrameForm& frame) : QObject(&frame), Frame(frame) {}

  void Raise() override { Frame.raise(); }
  QRect LogicalHole() const override { return {Frame.CaptureOrigin(), Frame.HoleRect().size()}; }
  QScreen* Screen() const override { return Frame.screen(); }
  uint32_t X11Window() const override { return static_cast<uint32_t>(Frame.winId()); }
  QPoint NativeHoleOffset() const override { return Frame.NativeHoleRect().topLeft(); }
  void UseTransparentHole() override { Frame.UseTransparentHole(); }
  QString ChooserParent() const override {
    // The window the user clicked New in owns the portal's chooser.
    const QWidget* window = QApplication::activeWindow();
    return window ? QStringLiteral("x11:%1").arg(window->winId(), 0, 16) : QString();
  }
  QObject* Owner() override { return this; }

 private:
  TFrameForm& Frame;
};

}  // namespace

HoleWindow& HoleOf(TFrameForm& frame) {
  for (QObject* child : frame.children()) {
    if (auto* hole = dynamic_cast<FrameHole*>(child)) return *hole;
  }
  return *new FrameHole(frame);
}

}  // namespace brisklet
