// SPDX-License-Identifier: GPL-3.0-or-later
// What a grab asks of the window whose hole it reads: where the hole lies
// on the screen and how large it is, and the few things a grab needs the
// window to do. The grabs know no form; the frame window answers for them.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>

class QObject;
class QScreen;

namespace brisklet {

class HoleWindow {
 public:
  virtual ~HoleWindow() = default;

  // Puts the window above the others again: the user may have put another
  // always-on-top window there.
  virtual void Raise() = 0;

  // The hole on the screen in the window system's logical pixels: its
  // top-left pixel and its size.
  virtual QRect LogicalHole() const = 0;
  // The screen the window is on; null where it is on none.
  virtual QScreen* Screen() const = 0;

  // The window's id on the X server (also XWayland's), asked afresh: the
  // window is made again when its hole becomes transparent.
  virtual uint32_t X11Window() const = 0;
  // The hole's top-left pixel within the window, in the screen's own pixels.
  virtual QPoint NativeHoleOffset() const = 0;

  // From now on the hole is transparent pixels rather than cut out of the
  // window: a compositor's picture shows what lies under those only.
  virtual void UseTransparentHole() = 0;

  // The window a chooser of the grab's (the portal's) belongs to, as the
  // portal names it ("x11:" and the id in hex); empty for none.
  virtual QString ChooserParent() const = 0;
  // Answers that come later from the message loop (the portal's) are not
  // given once this has gone.
  virtual QObject* Owner() = 0;
};

}  // namespace brisklet
