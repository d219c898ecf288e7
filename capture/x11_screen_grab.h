// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window's hole grabbed from the X11 root window, through shared
// memory where the X server offers it and a plain GetImage where it does not.
#pragma once

#include <QPoint>
#include <cstdint>
#include <memory>

#include "capture/hole_window.h"
#include "capture/make_grab.h"
#include "encoder/encoder_state.h"

struct xcb_connection_t;

namespace brisklet {

class X11ScreenGrab final : public FrameSource {
 public:
  // On Qt's own X11 connection; null where the program does not run on X11.
  static std::unique_ptr<X11ScreenGrab> Connect(HoleWindow& window);
  ~X11ScreenGrab() override;
  X11ScreenGrab(const X11ScreenGrab&) = delete;
  X11ScreenGrab& operator=(const X11ScreenGrab&) = delete;

  // Raises the frame window, finds the hole on the screen afresh and copies
  // the W*z by H*z screen pixels under it into captureBuffer (blue, green,
  // red, rows from the top). Pixels beyond the screen's edge are black.
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;

  // The screen pixel (the X server's own coordinates) of the hole's top-left
  // corner at the last grab: the hole's origin as the grab used it.
  QPoint LastOrigin() const { return Origin; }
  // Whether the grabs go through shared memory rather than the connection.
  bool SharedMemory() const { return ShmSegment != 0; }

 private:
  struct PixelFormat {
    int BitsPerPixel = 32;
    bool MostSignificantFirst = false;
    uint32_t RedMask = 0xff0000, GreenMask = 0xff00, BlueMask = 0xff;
  };

  X11ScreenGrab(HoleWindow& window, xcb_connection_t* connection);
  bool FindRoot();
  void AttachSharedMemory();
  bool GrabInto(int x, int y, int w, int h, uint8_t* out, int outStride);
  void Convert(const uint8_t* pixels, int w, int h, int stride, uint8_t* out, int outStride) const;

  HoleWindow& Window;
  xcb_connection_t* Connection;
  uint32_t Root = 0;
  int RootWidth = 0, RootHeight = 0;
  PixelFormat Format;
  uint32_t ShmSegment = 0;  // 0: no shared memory, GetImage instead
  uint8_t* ShmPixels = nullptr;
  QPoint Origin;
};

// The X11 grab; false where the program does not run on X11, or where the
// screen's pixels are colour indices (Qt's grab is left for those).
bool MakeX11ScreenGrab(HoleWindow& window, FrameSourceMade& done);

}  // namespace brisklet
