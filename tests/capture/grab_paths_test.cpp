// SPDX-License-Identifier: GPL-3.0-or-later
// The grabs on screens other than the usual 24-bit one with shared memory:
// without MIT-SHM, at 8, 15, 16 and 30 bits a pixel, and Qt's own grab. The
// root window's background is a picture written in the screen's own pixel
// format, so what lies under the hole is known to the bit; the grabbed
// CaptureBuffer must hold exactly the colours those pixels widen to.
// CMake runs this binary once per screen (BRISKLET_TEST_DEPTH,
// BRISKLET_TEST_XVFB_ARGS).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/frame_source.h"
#include "capture/qt_screen_grab.h"
#include "capture/x11_screen_grab.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "tests/shell/shell_test_support.h"

namespace brisklet::test {
namespace {

// A channel of the screen's pixels: where it lies and how many bits it has.
struct Channel {
  int Shift = 0, Bits = 0;
  uint32_t Max() const { return (1u << Bits) - 1; }
};

// The root window's pixel format, as the X server announces it.
struct ScreenFormat {
  int Depth = 0, BitsPerPixel = 0, Width = 0, Height = 0;
  Channel Red, Green, Blue;
};

Channel ChannelOf(uint32_t mask) {
  return {mask ? __builtin_ctz(mask) : 0, __builtin_popcount(mask)};
}

ScreenFormat FormatOf(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  ScreenFormat format;
  format.Depth = screen->root_depth;
  format.Width = screen->width_in_pixels;
  format.Height = screen->height_in_pixels;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == screen->root_depth) format.BitsPerPixel = f.data->bits_per_pixel;
  }
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen->root_visual) continue;
      format.Red = ChannelOf(v.data->red_mask);
      format.Green = ChannelOf(v.data->green_mask);
      format.Blue = ChannelOf(v.data->blue_mask);
    }
  }
  return format;
}

// The picture's channel values at screen pixel (x, y), in the channel's own
// bits: nearly every pixel differs from its neighbours, and a hole of 192 by
// 160 holds every value of a channel of up to 8 bits.
uint32_t RedAt(const Channel& c, int x, int y) { return (x + 3 * y) & c.Max(); }
uint32_t GreenAt(const Channel& c, int x, int y) { return (5 * x + y + 7) & c.Max(); }
uint32_t BlueAt(const Channel& c, int x, int y) { return (x * y + 2 * x + 11) & c.Max(); }

uint32_t PixelAt(const ScreenFormat& f, int x, int y) {
  return RedAt(f.Red, x, y) << f.Red.Shift | GreenAt(f.Green, x, y) << f.Green.Shift |
         BlueAt(f.Blue, x, y) << f.Blue.Shift;
}

// The X11 grab's rule for a channel of n bits: fewer than 8 are scaled to
// 0..255 and rounded down (5 bits: 4 is 32, 31 is 255), more than 8 keep
// their top 8 (10 bits: 1023 is 255, 4 is 1).
uint8_t X11Widened(uint32_t value, int bits) {
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  return static_cast<uint8_t>(value * 255 / ((1u << bits) - 1));
}

// Qt's rule: fewer than 8 bits are repeated to fill 8 (5 bits: 4 is 33),
// more than 8 keep their top 8.
uint8_t QtWidened(uint32_t value, int bits) {
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  uint32_t widened = 0;
  for (int shift = 8 - bits; shift > -bits; shift -= bits) {
    widened |= shift >= 0 ? value << shift : value >> -shift;
  }
  return static_cast<uint8_t>(widened);
}

TEST(Widened, AreTheRulesWrittenOut) {
  struct Case {
    uint32_t Value;
    int Bits;
    uint8_t X11, Qt;
  };
  const Case cases[] = {
      {0, 5, 0, 0},      {1, 5, 8, 8},         {4, 5, 32, 33},     {16, 5, 131, 132},
      {31, 5, 255, 255}, {1, 6, 4, 4},         {32, 6, 129, 130},  {63, 6, 255, 255},
      {1, 3, 36, 36},    {3, 2, 255, 255},     {200, 8, 200, 200}, {3, 10, 0, 0},
      {4, 10, 1, 1},     {1023, 10, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value << " of " << c.Bits << " bits");
    EXPECT_EQ(X11Widened(c.Value, c.Bits), c.X11);
    EXPECT_EQ(QtWidened(c.Value, c.Bits), c.Qt);
  }
}

// Sets the root window's background to the picture, so that it shows
// wherever no window covers the screen, also after windows move.
void PaintRootBackground(xcb_connection_t* c, const ScreenFormat& f) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  const auto width = static_cast<uint16_t>(f.Width);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, width,
                    static_cast<uint16_t>(f.Height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  const bool msbFirst = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  const int bytes = f.BitsPerPixel / 8;
  const int stride = (f.Width * f.BitsPerPixel + 31) / 32 * 4;
  constexpr int kRows = 32;  // a strip well within the largest request
  std::vector<uint8_t> strip(static_cast<size_t>(stride) * kRows);
  for (int top = 0; top < f.Height; top += kRows) {
    const int rows = std::min(kRows, f.Height - top);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < f.Width; ++x) {
        const uint32_t pixel = PixelAt(f, x, top + y);
        uint8_t* p = strip.data() + y * stride + x * bytes;
        for (int b = 0; b < bytes; ++b) {
          p[msbFirst ? bytes - 1 - b : b] = static_cast<uint8_t>(pixel >> (8 * b));
        }
      }
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, static_cast<uint16_t>(rows), 0,
                  static_cast<int16_t>(top), 0, screen->root_depth,
                  static_cast<uint32_t>(stride * rows), strip.data());
  }
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // all done
}

bool ServerHas(xcb_connection_t* c, const char* extension) {
  auto* reply = xcb_query_extension_reply(
      c, xcb_query_extension(c, static_cast<uint16_t>(std::strlen(extension)), extension), nullptr);
  const bool present = reply && reply->present;
  std::free(reply);
  return present;
}

// A grabbed pixel, blue, green, red.
struct Bgr {
  uint8_t B, G, R;
  bool operator==(const Bgr&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bgr& p) {
  return out << "(b " << int(p.B) << ", g " << int(p.G) << ", r " << int(p.R) << ")";
}

using WidenRule = uint8_t (*)(uint32_t value, int bits);

// The picture's pixel at screen pixel (x, y) as a grab widening by rule gives it.
Bgr WidenedPixelAt(const ScreenFormat& f, WidenRule rule, int x, int y) {
  return {rule(BlueAt(f.Blue, x, y), f.Blue.Bits), rule(GreenAt(f.Green, x, y), f.Green.Bits),
          rule(RedAt(f.Red, x, y), f.Red.Bits)};
}

class GrabPathsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Connection = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(Connection));
    Format = FormatOf(Connection);
    PaintRootBackground(Connection, Format);
  }
  static void TearDownTestSuite() { xcb_disconnect(Connection); }

  void SetUp() override {
    Ratio = FrameForm->devicePixelRatioF();
    Form1->move(0, 0);  // well away from the holes below
    FrameForm->SetMovieSize(Params.W, Params.H, Params.ZoomFactor);
    FrameForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  }
  void TearDown() override {
    FrameForm->hide();
    WindowSystemName = RealWindowSystemName;
  }

  // Moves the frame window so that its hole's top-left lies at the screen pixel p.
  void PlaceHole(QPoint p) {
    FrameForm->move(FrameForm->pos() + p / Ratio - FrameForm->CaptureOrigin());
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameForm->CaptureOrigin() == p / Ratio; }, 5000));
  }

  // Grabs with source at each place and checks every pixel against the
  // picture as rule widens it; the parts of the hole beyond the screen's
  // edge must be black.
  void ExpectGrabsAtPlaces(FrameSource& source, WidenRule rule) {
    struct Place {
      const char* Name;
      QPoint Origin;
    };
    const Place places[] = {
        {"inside the screen", {600, 420}},
        {"across the bottom right corner", {Format.Width - 100, Format.Height - 60}},
    };
    const int w = Params.W * Params.ZoomFactor, h = Params.H * Params.ZoomFactor;
    for (const Place& place : places) {
      SCOPED_TRACE(place.Name);
      PlaceHole(place.Origin);
      std::vector<uint8_t> buffer(static_cast<size_t>(w) * h * 3, 0x5a);
      ASSERT_EQ(source.Grab(Params, buffer.data()), GrabResult::Picture);
      if (auto* x11 = dynamic_cast<X11ScreenGrab*>(&source)) {
        EXPECT_EQ(x11->LastOrigin(), place.Origin);
      }
      int bad = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const int sx = place.Origin.x() + x, sy = place.Origin.y() + y;
          const bool onScreen = sx < Format.Width && sy < Format.Height;
          const Bgr expected = onScreen ? WidenedPixelAt(Format, rule, sx, sy) : Bgr{0, 0, 0};
          const uint8_t* p = buffer.data() + (y * w + x) * 3;
          const Bgr got{p[0], p[1], p[2]};
          if (got != expected && bad++ < 5) {
            ADD_FAILURE() << "hole pixel " << x << "," << y << ": " << got << ", want " << expected;
          }
        }
      }
      EXPECT_EQ(bad, 0);
    }
  }

  static inline xcb_connection_t* Connection = nullptr;
  static inline ScreenFormat Format;
  static inline QString (*const RealWindowSystemName)() = WindowSystemName;
  MovieParams Params{96, 80, 2};  // the largest hole, 192 by 160
  qreal Ratio = 1;
};

TEST_F(GrabPathsTest, ScreenIsTheOneAskedFor) {
  const char* depth = std::getenv("BRISKLET_TEST_DEPTH");
  EXPECT_EQ(Format.Depth, depth ? std::atoi(depth) : 24);
  EXPECT_EQ(Format.Red.Bits + Format.Green.Bits + Format.Blue.Bits, Format.Depth);
  const char* arguments = std::getenv("BRISKLET_TEST_XVFB_ARGS");
  const bool noShm = arguments && std::strstr(arguments, "-extension MIT-SHM");
  EXPECT_EQ(ServerHas(Connection, "MIT-SHM"), !noShm);
}

TEST_F(GrabPathsTest, X11GrabReadsTheScreenPixelsUnderTheHole) {
  std::unique_ptr<FrameSource> source = MadeFrameSource();
  auto* x11 = dynamic_cast<X11ScreenGrab*>(source.get());
  ASSERT_NE(x11, nullptr);
  EXPECT_EQ(x11->SharedMemory(), ServerHas(Connection, "MIT-SHM"));
  ExpectGrabsAtPlaces(*source, X11Widened);
}

// A screen of colour indices (PseudoColor, as -cc 3 asks at 8 bits) would
// need its colour map: the X11 grab leaves it to the next grab in the
// choice, Qt's.
TEST_F(GrabPathsTest, ScreenOfColourIndicesIsLeftToQtsGrab) {
  if (Format.Red.Bits != 0) GTEST_SKIP() << "the screen's pixels are colours, not indices";
  std::unique_ptr<FrameSource> source = MadeFrameSource();
  EXPECT_NE(dynamic_cast<QtScreenGrab*>(source.get()), nullptr);
}

TEST_F(GrabPathsTest, QtGrabReadsTheScreenPixelsUnderTheHole) {
  // The grab of a window system without the X11 grab, here on X11 all the same.
  WindowSystemName = [] { return QString("wayland"); };
  std::unique_ptr<FrameSource> source = MadeFrameSource();
  ASSERT_NE(dynamic_cast<QtScreenGrab*>(source.get()), nullptr);
  if (Format.BitsPerPixel == 8) GTEST_SKIP() << "Qt grabs nothing from a screen of 8 bits a pixel";
  ExpectGrabsAtPlaces(*source, QtWidened);
}

}  // namespace
}  // namespace brisklet::test
