// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window's hole grabbed from the compositor's screen cast, for a
// Wayland session, where the program runs on XWayland and X11 shows it
// nothing of native Wayland windows. The frame window stays an X11 window;
// its place on XWayland's root is its place in the compositor's layout.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "capture/hole_mapping.h"
#include "capture/hole_window.h"
#include "capture/make_grab.h"
#include "encoder/encoder_state.h"
#include "util/result.h"

namespace brisklet {

class PipeWireCast;
class PortalSession;

class ScreenCastGrab final : public FrameSource {
 public:
  // Asks the portal for the cast (its chooser may show) and connects to
  // its streams; done is called from the message loop with the grab, or
  // with a message for the user when it cannot. Nothing is called if the
  // window goes first.
  using Opened = std::function<void(Result<std::unique_ptr<ScreenCastGrab>> grab)>;
  static void Open(HoleWindow& window, Opened done);
  ~ScreenCastGrab() override;

  // Raises the frame window, finds the hole afresh and copies the pixels
  // under it from the newest frame of the stream that shows the monitor
  // holding the hole's centre (pixels off that monitor are black, and all
  // are until a first frame came). No picture where the cast does not show
  // that monitor; failed once the cast has ended.
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;
  // The compositor shows that the screen is shared while the cast is open.
  bool SharesTheScreen() const override { return true; }

  // The hole's top-left pixel in the layout at the last grab.
  QPoint LastOrigin() const { return Origin; }
  // The frames the compositor has sent, all streams together.
  uint64_t FramesReceived() const;
  // The pixel at point of the layout in the newest frame that shows it:
  // false where none does yet.
  bool NewestPixel(QPoint point, uint8_t bgr[3]) const;

 private:
  ScreenCastGrab(HoleWindow& window, std::unique_ptr<PortalSession> session,
                 std::unique_ptr<PipeWireCast> cast);

  HoleWindow& Window;
  std::unique_ptr<PortalSession> Session;
  std::unique_ptr<PipeWireCast> Cast;
  QPoint Origin;
};

// The screen cast's grab, with the hole made transparent, given from the
// message loop once the portal has answered.
bool MakeScreenCastGrab(HoleWindow& window, FrameSourceMade& done);

}  // namespace brisklet
