// Which grab the program takes, and where the hole lies in a screen cast:
// pure functions, no display.
#include <gtest/gtest.h>

#include "shell/frame_source.h"
#include "shell/hole_mapping.h"

namespace brisklet::test {
namespace {

#ifdef BRISKLET_SCREENCAST
constexpr GrabKind kOnXWayland = GrabKind::ScreenCast;
#else
constexpr GrabKind kOnXWayland = GrabKind::Qt;  // a build without the screen cast
#endif

TEST(ChooseGrab, PicksByWindowSystemAndWaylandSession) {
  struct Case {
    const char* Platform;
    const char* WaylandDisplay;
    GrabKind Want;
  };
  const Case cases[] = {
      {"xcb", "", GrabKind::X11},              // a plain X11 session
      {"xcb", "wayland-0", kOnXWayland},       // XWayland: its root window shows nothing
      {"wayland", "wayland-0", GrabKind::Qt},  // asked for by QT_QPA_PLATFORM
      {"offscreen", "", GrabKind::Qt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Platform) + " / " + c.WaylandDisplay);
    EXPECT_EQ(ChooseGrab(c.Platform, c.WaylandDisplay), c.Want);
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

}  // namespace
}  // namespace brisklet::test
