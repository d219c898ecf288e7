// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/x11_screen_grab.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "moviefile/movie_format.h"

namespace brisklet {

namespace {

// The largest grab, four bytes a pixel as X servers keep 24-bit screens.
constexpr size_t kShmBytes = size_t{kMaxGrabWidth} * kMaxGrabHeight * 4;

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The reply to a request, or null; an error is taken here so that it never
// reaches Qt's event queue as a stray X error.
template <typename Reply, typename Cookie>
XcbReply<Reply> Answer(Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                       xcb_connection_t* connection, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<Reply> answer(reply(connection, cookie, &error), &std::free);
  std::free(error);
  return answer;
}

int MaskShift(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }
int MaskBits(uint32_t mask) { return __builtin_popcount(mask); }

// A channel of `bits` bits widened to 0..255: fewer than 8 are scaled and
// rounded down (5 bits: 4 is 32, 31 is 255), more keep their top 8.
uint8_t Widen(uint32_t value, int bits) {
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  if (bits <= 0) return 0;
  return static_cast<uint8_t>(value * 255 / ((1u << bits) - 1));
}

}  // namespace

bool MakeX11ScreenGrab(HoleWindow& window, FrameSourceMade& done) {
  std::unique_ptr<X11ScreenGrab> grab = X11ScreenGrab::Connect(window);
  if (!grab) return false;
  done(std::unique_ptr<FrameSource>(std::move(grab)));
  return true;
}

std::unique_ptr<X11ScreenGrab> X11ScreenGrab::Connect(HoleWindow& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return nullptr;
  std::unique_ptr<X11ScreenGrab> grab(new X11ScreenGrab(window, x11->connection()));
  if (!grab->FindRoot()) return nullptr;
  grab->AttachSharedMemory();
  return grab;
}

X11ScreenGrab::X11ScreenGrab(HoleWindow& window, xcb_connection_t* connection)
    : Window(window), Connection(connection) {}

X11ScreenGrab::~X11ScreenGrab() {
  if (ShmSegment) {
    xcb_shm_detach(Connection, ShmSegment);
    xcb_flush(Connection);
    shmdt(ShmPixels);
  }
}

bool X11ScreenGrab::FindRoot() {
  const xcb_window_t window = Window.X11Window();
  auto geometry = Answer(xcb_get_geometry_reply, Connection, xcb_get_geometry(Connection, window));
  if (!geometry) return false;
  Root = geometry->root;

  const xcb_setup_t* setup = xcb_get_setup(Connection);
  Format.MostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
    const xcb_screen_t* screen = screens.data;
    if (screen->root != Root) continue;
    RootWidth = screen->width_in_pixels;
    RootHeight = screen->height_in_pixels;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
      if (formats.data->depth == screen->root_depth) {
        Format.BitsPerPixel = formats.data->bits_per_pixel;
      }
    }
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
           xcb_visualtype_next(&visuals)) {
        if (visuals.data->visual_id != screen->root_visual) continue;
        Format.RedMask = visuals.data->red_mask;
        Format.GreenMask = visuals.data->green_mask;
        Format.BlueMask = visuals.data->blue_mask;
      }
    }
    // A screen of colour indices (no masks: PseudoColor, GrayScale) would need
    // its colour map; Qt's grab is left for it.
    const bool masked = Format.RedMask && Format.GreenMask && Format.BlueMask;
    const int bits = Format.BitsPerPixel;
    return masked && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  }
  return false;
}

void X11ScreenGrab::AttachSharedMemory() {
  // Without the extension xcb would not send its requests but close the
  // connection, Qt's own: then every grab goes through the connection.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(Connection, &xcb_shm_id);
  if (!extension || !extension->present) return;
  // A remote X server cannot see our memory; it then says no to the attach
  // and every grab goes through the connection instead.
  auto version = Answer(xcb_shm_query_version_reply, Connection, xcb_shm_query_version(Connection));
  if (!version) return;
  const int id = shmget(IPC_PRIVATE, kShmBytes, IPC_CREAT | 0600);
  if (id < 0) return;
  void* pixels = shmat(id, nullptr, 0);
  if (pixels == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return;
  }
  const uint32_t segment = xcb_generate_id(Connection);
  xcb_generic_error_t* error = xcb_request_check(
      Connection, xcb_shm_attach_checked(Connection, segment, static_cast<uint32_t>(id), 0));
  // Marked for removal at once: it goes when both sides have let go, also
  // if the program is killed.
  shmctl(id, IPC_RMID, nullptr);
  if (error) {
    std::free(error);
    shmdt(pixels);
    return;
  }
  ShmSegment = segment;
  ShmPixels = static_cast<uint8_t*>(pixels);
}

// A part of the hole that cannot be read is black: the movie goes on.
GrabResult X11ScreenGrab::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  const int w = params.W * params.ZoomFactor;
  const int h = params.H * params.ZoomFactor;
  const int stride = w * 3;

  // Above any other always-on-top window again, as the user may have put one there.
  Window.Raise();
  // Where the hole is now, from the X server: the user may be dragging the window.
  const xcb_window_t window = Window.X11Window();
  auto place = Answer(xcb_translate_coordinates_reply, Connection,
                      xcb_translate_coordinates(Connection, window, Root, 0, 0));
  if (place) Origin = QPoint(place->dst_x, place->dst_y) + Window.NativeHoleOffset();

  // Only the part of the hole that lies on the screen can be read.
  const int left = std::max(Origin.x(), 0), top = std::max(Origin.y(), 0);
  const int right = std::min(Origin.x() + w, RootWidth);
  const int bottom = std::min(Origin.y() + h, RootHeight);
  const bool whole =
      left == Origin.x() && top == Origin.y() && right - left == w && bottom - top == h;
  if (!whole) std::memset(captureBuffer, 0, static_cast<size_t>(stride) * h);
  if (!place || right <= left || bottom <= top) return GrabResult::Picture;
  uint8_t* out = captureBuffer + (top - Origin.y()) * stride + (left - Origin.x()) * 3;
  if (!GrabInto(left, top, right - left, bottom - top, out, stride) && whole) {
    std::memset(captureBuffer, 0, static_cast<size_t>(stride) * h);
  }
  return GrabResult::Picture;
}

bool X11ScreenGrab::GrabInto(int x, int y, int w, int h, uint8_t* out, int outStride) {
  const auto x16 = static_cast<int16_t>(x), y16 = static_cast<int16_t>(y);
  const auto w16 = static_cast<uint16_t>(w), h16 = static_cast<uint16_t>(h);
  // Rows of the Z pixmap are padded to 32 bits.
  const int stride = ((w * Format.BitsPerPixel + 31) / 32) * 4;
  if (ShmSegment) {
    auto reply = Answer(xcb_shm_get_image_reply, Connection,
                        xcb_shm_get_image(Connection, Root, x16, y16, w16, h16, ~0u,
                                          XCB_IMAGE_FORMAT_Z_PIXMAP, ShmSegment, 0));
    if (!reply) return false;
    Convert(ShmPixels, w, h, stride, out, outStride);
    return true;
  }
  auto reply =
      Answer(xcb_get_image_reply, Connection,
             xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, x16, y16, w16, h16, ~0u));
  if (!reply || xcb_get_image_data_length(reply.get()) < stride * h) return false;
  Convert(xcb_get_image_data(reply.get()), w, h, stride, out, outStride);
  return true;
}

void X11ScreenGrab::Convert(const uint8_t* pixels, int w, int h, int stride, uint8_t* out,
                            int outStride) const {
  const bool plain = Format.BitsPerPixel == 32 && !Format.MostSignificantFirst &&
                     Format.RedMask == 0xff0000 && Format.GreenMask == 0xff00 &&
                     Format.BlueMask == 0xff;
  if (plain) {
    // The usual 24-bit screen: blue, green, red, unused, as CaptureBuffer wants
    // them but for the fourth byte.
    for (int row = 0; row < h; ++row) {
      const uint8_t* in = pixels + row * stride;
      uint8_t* to = out + row * outStride;
      for (int col = 0; col < w; ++col, in += 4, to += 3) {
        to[0] = in[0];
        to[1] = in[1];
        to[2] = in[2];
      }
    }
    return;
  }
  const int bytes = Format.BitsPerPixel / 8;
  const int redShift = MaskShift(Format.RedMask), redBits = MaskBits(Format.RedMask);
  const int greenShift = MaskShift(Format.GreenMask), greenBits = MaskBits(Format.GreenMask);
  const int blueShift = MaskShift(Format.BlueMask), blueBits = MaskBits(Format.BlueMask);
  for (int row = 0; row < h; ++row) {
    const uint8_t* in = pixels + row * stride;
    uint8_t* to = out + row * outStride;
    for (int col = 0; col < w; ++col, in += bytes, to += 3) {
      uint32_t value = 0;
      for (int b = 0; b < bytes; ++b) {
        const int byte = Format.MostSignificantFirst ? b : bytes - 1 - b;
        value = (value << 8) | in[byte];
      }
      to[0] = Widen((value & Format.BlueMask) >> blueShift, blueBits);
      to[1] = Widen((value & Format.GreenMask) >> greenShift, greenBits);
      to[2] = Widen((value & Format.RedMask) >> redShift, redBits);
    }
  }
}

}  // namespace brisklet
