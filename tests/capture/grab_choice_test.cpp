// SPDX-License-Identifier: GPL-3.0-or-later
// Which grab the program takes, and where the hole lies in a screen cast:
// pure functions, no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "capture/frame_source.h"
#include "capture/hole_mapping.h"
#ifdef BRISKLET_SCREENCAST
#include <spa/param/video/raw.h>

#include "capture/pipewire_cast.h"
#include "capture/screen_layout.h"
#endif

namespace brisklet::test {
namespace {

#ifdef BRISKLET_SCREENCAST
constexpr GrabKind kOnXWayland = GrabKind::ScreenCast;
#else
constexpr GrabKind kOnXWayland = GrabKind::Qt;  // a build without the screen cast
#endif
#ifdef BRISKLET_SCREENCOPY
constexpr GrabKind kOnWlroots = GrabKind::Screencopy;
#else
constexpr GrabKind kOnWlroots = kOnXWayland;
#endif

bool Copies() { return true; }
bool DoesNotCopy() { return false; }
// The compositor is asked only on XWayland.
bool MustNotBeAsked() {
  ADD_FAILURE() << "the compositor was asked off XWayland";
  return true;
}

TEST(ChooseGrab, PicksByWindowSystemAndWaylandSession) {
  struct Case {
    const char* Platform;
    const char* WaylandDisplay;
    bool (*CompositorCopies)();
    GrabKind Want;
  };
  const Case cases[] = {
      {"xcb", "", MustNotBeAsked, GrabKind::X11},              // a plain X11 session
      {"xcb", "wayland-0", DoesNotCopy, kOnXWayland},          // XWayland: its root shows nothing
      {"xcb", "wayland-0", Copies, kOnWlroots},                // XWayland on sway
      {"wayland", "wayland-0", MustNotBeAsked, GrabKind::Qt},  // asked for by QT_QPA_PLATFORM
      {"offscreen", "", MustNotBeAsked, GrabKind::Qt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Platform) + " / " + c.WaylandDisplay);
    EXPECT_EQ(ChooseGrab(c.Platform, c.WaylandDisplay, c.CompositorCopies), c.Want);
  }
}

TEST(MapHole, FindsTheHoleInEachMonitorAtItsScale) {
  struct Case {
    const char* Name;
    int HoleX, HoleY, W, H;
    CastPlace Place;
    int Left, Top, Right, Bottom;                    // the part of the hole the stream shows
    int FirstColumn, LastColumn, FirstRow, LastRow;  // frame pixels read for it
  };
  const CastPlace one{0, 0, 1280, 1024, 1280, 1024};
  const CastPlace right{1280, 0, 1920, 1080, 1920, 1080};
  const CastPlace leftOfOrigin{-1024, 100, 1024, 768, 1024, 768};
  const CastPlace scale2{0, 0, 1280, 1024, 2560, 2048};
  const CastPlace scale15{1280, 0, 1280, 720, 1920, 1080};
  const Case cases[] = {
      {"inside, scale 1", 400, 260, 192, 160, one, 0, 0, 192, 160, 400, 591, 260, 419},
      {"off the left edge", -20, 10, 40, 40, one, 20, 0, 40, 40, 0, 19, 10, 49},
      {"off the bottom right", 1270, 1000, 40, 40, one, 0, 0, 10, 24, 1270, 1279, 1000, 1023},
      {"on the second monitor", 1300, 10, 96, 80, right, 0, 0, 96, 80, 20, 115, 10, 89},
      {"across both, first part", 1200, 0, 192, 160, one, 0, 0, 80, 160, 1200, 1279, 0, 159},
      {"across both, second part", 1200, 0, 192, 160, right, 80, 0, 192, 160, 0, 111, 0, 159},
      {"monitor left of the origin", -1000, 150, 40, 40, leftOfOrigin, 0, 0, 40, 40, 24, 63, 50,
       89},
      {"scale 2", 400, 260, 192, 160, scale2, 0, 0, 192, 160, 801, 1183, 521, 839},
      {"scale 1.5, second monitor", 1290, 20, 40, 40, scale15, 0, 0, 40, 40, 15, 74, 30, 89},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const HoleSpan span = MapHole(c.HoleX, c.HoleY, c.W, c.H, c.Place);
    ASSERT_FALSE(span.Empty());
    EXPECT_EQ(span.Left, c.Left);
    EXPECT_EQ(span.Top, c.Top);
    EXPECT_EQ(span.Right, c.Right);
    EXPECT_EQ(span.Bottom, c.Bottom);
    EXPECT_EQ(span.Columns[c.Left], c.FirstColumn);
    EXPECT_EQ(span.Columns[c.Right - 1], c.LastColumn);
    EXPECT_EQ(span.Rows[c.Top], c.FirstRow);
    EXPECT_EQ(span.Rows[c.Bottom - 1], c.LastRow);
    // Neighbours in the hole never read the same or a lower frame pixel
    // when the monitor has at least as many pixels as the layout.
    for (int i = c.Left + 1; i < c.Right; ++i) EXPECT_GT(span.Columns[i], span.Columns[i - 1]);
  }
}

TEST(MapHole, HoleBesideAMonitorReadsNothingFromIt) {
  const CastPlace right{1280, 0, 1920, 1080, 1920, 1080};
  EXPECT_TRUE(MapHole(400, 260, 192, 160, right).Empty());
  EXPECT_TRUE(MapHole(1300, 1080, 40, 40, right).Empty());
  EXPECT_TRUE(MapHole(0, 0, 40, 40, CastPlace{}).Empty());  // a stream without a frame yet
}

// A frame whose pixel (x, y) has blue x, green y and red x + y + 1, in the
// byte layout given.
std::vector<uint8_t> NumberedFrame(int w, int h, int blue, int green, int red) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0xee);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = pixels.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[blue] = static_cast<uint8_t>(x);
      p[green] = static_cast<uint8_t>(y);
      p[red] = static_cast<uint8_t>(x + y + 1);
    }
  }
  return pixels;
}

TEST(CopyHole, ReadsTheFramePixelUnderEachHolePixelAndLeavesTheRest) {
  const int w = 16, h = 12;
  const std::vector<uint8_t> pixels = NumberedFrame(40, 30, 0, 1, 2);
  const CastFrame frame{pixels.data(), 40, 30, 40 * 4, 0, 1, 2};
  // At scale 1, with the monitor at (100, 50) and the hole's left half off it.
  std::vector<uint8_t> out(w * h * 3, 7);
  CopyHole(frame, CastPlace{100, 50, 40, 30, 0, 0}, 92, 53, w, h, out.data());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const uint8_t* p = out.data() + (y * w + x) * 3;
      if (x < 8) {
        EXPECT_EQ(p[0], 7);  // not on the monitor: left for the caller
        continue;
      }
      const int fx = x - 8, fy = y + 3;
      EXPECT_EQ(p[0], fx);
      EXPECT_EQ(p[1], fy);
      EXPECT_EQ(p[2], fx + fy + 1);
    }
  }
}

// A compositor's copy of just the part of a monitor at scale 2 the hole
// needs, stored top row first or bottom row first: the same pixels as from
// the whole frame.
TEST(CopyHole, ReadsAPartOfAFrameAsTheWholeFrame) {
  const int w = 10, h = 8;
  const CastPlace place{100, 50, 40, 30, 80, 60};
  const std::vector<uint8_t> whole = NumberedFrame(80, 60, 0, 1, 2);
  std::vector<uint8_t> fromWhole(w * h * 3, 7);
  CopyHole(CastFrame{whole.data(), 80, 60, 80 * 4, 0, 1, 2}, place, 112, 58, w, h,
           fromWhole.data());
  const PixelBox box = PixelsRead(MapHole(112, 58, w, h, place));
  EXPECT_EQ(box.Left, 25);
  EXPECT_EQ(box.Right, 44);
  EXPECT_EQ(box.Top, 17);
  EXPECT_EQ(box.Bottom, 32);
  // The part: the box and a margin, as a region whose edges fall on whole pixels.
  const int left = 24, top = 16, pw = 22, ph = 16;
  std::vector<uint8_t> part(static_cast<size_t>(pw) * ph * 4);
  for (int y = 0; y < ph; ++y) {
    std::copy_n(whole.data() + ((top + y) * 80 + left) * 4, pw * 4, part.data() + y * pw * 4);
  }
  std::vector<uint8_t> fromPart(w * h * 3, 7);
  CopyHole(CastFrame{part.data(), pw, ph, pw * 4, 0, 1, 2, left, top}, place, 112, 58, w, h,
           fromPart.data());
  EXPECT_EQ(fromPart, fromWhole);
  // Bottom row first: the first row in memory is the part's last.
  std::vector<uint8_t> flipped(part.size());
  for (int y = 0; y < ph; ++y) {
    std::copy_n(part.data() + y * pw * 4, pw * 4, flipped.data() + (ph - 1 - y) * pw * 4);
  }
  std::vector<uint8_t> fromFlipped(w * h * 3, 7);
  CopyHole(CastFrame{flipped.data() + (ph - 1) * pw * 4, pw, ph, -pw * 4, 0, 1, 2, left, top},
           place, 112, 58, w, h, fromFlipped.data());
  EXPECT_EQ(fromFlipped, fromWhole);
  // A part that lacks some of the hole's pixels leaves them as they were.
  std::vector<uint8_t> fromLess(w * h * 3, 7);
  CopyHole(CastFrame{part.data(), pw / 2, ph, pw * 4, 0, 1, 2, left, top}, place, 112, 58, w, h,
           fromLess.data());
  EXPECT_EQ(fromLess[0], fromWhole[0]);
  EXPECT_EQ(fromLess[(w - 1) * 3], 7);
}

#ifdef BRISKLET_SCREENCAST
TEST(CopyHole, GivesBlueGreenRedFromEveryLayoutCompositorsSend) {
  const spa_video_format formats[] = {
      SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
      SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR};
  // Where blue, green and red lie in memory, by the format's name.
  const int want[][3] = {{0, 1, 2}, {0, 1, 2}, {2, 1, 0}, {2, 1, 0},
                         {3, 2, 1}, {3, 2, 1}, {1, 2, 3}, {1, 2, 3}};
  for (size_t i = 0; i < std::size(formats); ++i) {
    SCOPED_TRACE(i);
    int blue = -1, green = -1, red = -1;
    ASSERT_TRUE(PixelLayout(formats[i], blue, green, red));
    EXPECT_EQ(blue, want[i][0]);
    EXPECT_EQ(green, want[i][1]);
    EXPECT_EQ(red, want[i][2]);
    const std::vector<uint8_t> pixels = NumberedFrame(8, 8, want[i][0], want[i][1], want[i][2]);
    const CastFrame frame{pixels.data(), 8, 8, 32, blue, green, red};
    uint8_t out[3] = {};
    CopyHole(frame, CastPlace{0, 0, 8, 8, 0, 0}, 5, 2, 1, 1, out);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 8);
  }
  int b, g, r;
  EXPECT_FALSE(PixelLayout(SPA_VIDEO_FORMAT_NV12, b, g, r));
}

// Which stream shows the monitor under the hole: RandR's monitors matched
// to the portal's streams by place and size, never guessed.
TEST(StreamShowing, MatchesMonitorsByPlaceAndSize) {
  const MonitorPlace first{0, 0, 1280, 1024}, second{1280, 0, 1280, 1024};
  const MonitorPlace offset{200, 100, 1280, 1024}, scaled{0, 0, 640, 512};
  const CastPlace castFirst{0, 0, 1280, 1024, 0, 0}, castSecond{1280, 0, 1280, 1024, 0, 0};
  const CastPlace placeless{};
  struct Case {
    const char* Name;
    std::vector<MonitorPlace> Monitors;
    std::vector<CastPlace> Streams;
    MonitorPlace Under;
    std::optional<size_t> Want;
  };
  const Case cases[] = {
      {"one monitor", {first}, {castFirst}, first, 0},
      {"both shared, the second", {first, second}, {castFirst, castSecond}, second, 1},
      {"only the first shared, hole on the second", {first, second}, {castFirst}, second, {}},
      // The wlroots portal: 0,0 and the size in pixels, whatever the layout.
      {"monitor away from the origin", {offset}, {castFirst}, offset, {}},
      {"scale 2, the stream in pixels", {scaled}, {castFirst}, scaled, {}},
      {"a portal that gives no place, one monitor", {first}, {placeless}, first, 0},
      {"a portal that gives no place, two monitors", {first, second}, {placeless}, first, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(StreamShowing(c.Streams, c.Monitors, c.Under), c.Want);
  }
}

TEST(MonitorAt, FindsTheMonitorHoldingAPoint) {
  const std::vector<MonitorPlace> monitors = {{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}};
  EXPECT_EQ(MonitorAt(monitors, {1279, 1023}), monitors[0]);
  EXPECT_EQ(MonitorAt(monitors, {1280, 0}), monitors[1]);
  EXPECT_FALSE(MonitorAt(monitors, {1280, 1024}));
  EXPECT_FALSE(MonitorAt(monitors, {-1, 10}));
}
#endif

}  // namespace
}  // namespace brisklet::test
