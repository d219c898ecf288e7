// SPDX-License-Identifier: GPL-3.0-or-later
// The program on GNOME: mutter with XWayland, the pixels from the screen
// cast of xdg-desktop-portal-gnome, whose chooser the test answers as a
// person would, through mutter's own remote-desktop input. A native Wayland
// window paints a picture that changes at every tick; the frame window's
// hole lies over it and the program records it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "capture/frame_source.h"
#include "capture/portal_session.h"
#include "capture/screencast_grab.h"
#include "cast_check.h"
#include "desktop_test_main.h"
#include "gnome_rig.h"
#include "pattern.h"
#include "pattern_process.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/x11_window.h"
#include "shell_test_support.h"

// Failures show the text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace brisklet::test {

namespace {
GnomeRig* Gnome = nullptr;
}  // namespace

// BRISKLET_GNOME_SCALE=2 gives the virtual monitor (then 2560 by 2048
// pixels, 1280 by 1024 in the layout) the scale 2.
std::unique_ptr<HeadlessSession> StartTestDesktop(std::string& problem) {
  GnomeRigOptions options;
  if (const char* scale = std::getenv("BRISKLET_GNOME_SCALE")) {
    options.Scale = std::atof(scale);
    options.Width = static_cast<int>(options.Width * options.Scale);
    options.Height = static_cast<int>(options.Height * options.Scale);
  }
  std::unique_ptr<GnomeRig> rig = GnomeRig::Start(options, problem);
  Gnome = rig.get();
  return rig;
}

namespace {

constexpr char kCancelled[] = "Cannot capture the screen: the screen cast was cancelled or refused";

// The native window, in a program of its own on Qt's wayland platform;
// mutter places it, and the test finds it on the monitor by its marker.
class PatternProgram {
 public:
  bool Start(std::string& problem) {
    // The main window out of the way, to the bottom-right corner: mutter
    // then centres the new window, and no shadow of another window falls
    // on its marker.
    const QRect screen = Form1->screen()->geometry();
    const QPoint corner = screen.bottomRight() -
                          QPoint(Form1->frameGeometry().width(), Form1->frameGeometry().height());
    Form1->move(corner);
    // Near it is as good, should mutter keep it a little off the corner.
    (void)QTest::qWaitFor([&] { return Form1->frameGeometry().topLeft() == corner; }, 2000);
    if (!Window.Start(problem)) return false;
    // Found twice at the same place: mutter has placed it.
    std::optional<QPoint> last;
    const bool found = QTest::qWaitFor(
        [&] {
          const bool same = Find(problem) && last == Place;
          last = Place;
          return same;
        },
        10000);
    if (!found && problem.empty()) problem = "the pattern window never showed on the monitor";
    return found;
  }
  void Show(int k) { Window.Show(k); }
  // The window's top-left in the layout.
  QPoint Place;

 private:
  // The top-left of the marker of tick 0: a square of MarkerColour(0).
  bool Find(std::string& problem) {
    QImage screen;
    if (!Gnome->GrabScreen(screen, problem)) return false;
    const QRgb marker = MarkerColour(0);
    const auto is = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < screen.width() && y < screen.height() &&
             (screen.pixel(x, y) & 0xffffff) == (marker & 0xffffff);
    };
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) {
        if (is(x, y) && !is(x - 1, y) && !is(x, y - 1) && is(x + kMarkerSize - 1, y) &&
            is(x, y + kMarkerSize - 1) && is(x + kMarkerSize - 1, y + kMarkerSize - 1)) {
          Place = QPoint(x, y) / Gnome->Scale();
          return true;
        }
      }
    }
    return false;
  }

  PatternProcess Window;
};

// Copies the last column and the last row of the w by h picture from into to.
void TakeEdge(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x != w - 1 && y != h - 1) continue;
      const size_t i = (static_cast<size_t>(y) * w + x) * 3;
      std::memcpy(&to[i], &from[i], 3);
    }
  }
}

// The frame window's hole to layout pixel p, as a script moves it (mutter
// takes the window's own request; its title bar counts in the first one).
void PlaceHole(QPoint p) {
  const QPoint want = p - FrameForm->NativeHoleRect().topLeft();
  QPoint asked = want;
  for (int attempt = 0; attempt < 4; ++attempt) {
    MoveX11Window(*FrameForm, asked);
    QTest::qWait(200);
    const std::optional<QPoint> now = X11RootPosition(*FrameForm);
    ASSERT_TRUE(now);
    if (*now == want) return;
    asked += want - *now;
  }
  FAIL() << "mutter did not put the frame window at " << want.x() << "," << want.y();
}

class GnomeCastTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Folder.isValid()); }
  void TearDown() override { StopIfRunning(); }
  QTemporaryDir Folder;
};

TEST_F(GnomeCastTest, GrabIsTheScreenCastOnXWayland) {
  EXPECT_EQ(GrabForThisSession(), GrabKind::ScreenCast);
}

// The first New shows GNOME's chooser, answered once with "Remember this
// selection" (ticked by GNOME); the program keeps the restore token, and the
// next request starts the cast with no chooser at all.
TEST_F(GnomeCastTest, ChooserAnsweredOnceThenTheRestoreTokenSkipsIt) {
  QString why;
  {
    ChooserAnswerer person(*Gnome, true);
    ASSERT_TRUE(MadeFrameSource(&why)) << why.toStdString() << person.Problem;
    EXPECT_EQ(person.Answered, 1) << person.Problem;
  }
  ASSERT_FALSE(QSettings("brisklet", "brisklet").value(kRestoreTokenKey).toString().isEmpty());
  // No one answers now: a chooser would time out.
  const PortalTimeouts saved = PortalWait;
  PortalWait.ChoiceMs = 8000;
  ChooserAnswerer nobody(*Gnome, false);
  auto next = MadeFrameSource(&why);
  PortalWait = saved;
  EXPECT_TRUE(next) << why.toStdString();
  EXPECT_EQ(nobody.Answered, 0);
}

// Cancel in the chooser: New says so, makes no file, and at the next New
// the chooser asks again (and is cancelled again).
TEST_F(GnomeCastTest, CancelInTheChooserSaysSoAndMakesNoFile) {
  ChooserAnswerer person(*Gnome, false);
  for (const char* name : {"cancelled.mvi", "cancelled-again.mvi"}) {
    SCOPED_TRACE(name);
    const QString path = Folder.filePath(name);
    auto box = ExpectMessageBox();
    ClickNewAndWait(path);
    ExpectErrorLeftIdle(*box, kCancelled);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Form1->FrameSourceInUse(), nullptr);
  }
  EXPECT_GE(person.Answered, 1) << person.Problem;
}

TEST_F(GnomeCastTest, RecordsANativeWindowThroughTheHoleAndFollowsAMove) {
  PatternProgram pattern;
  std::string problem;
  ASSERT_TRUE(pattern.Start(problem)) << problem;
  QString why;
  std::unique_ptr<FrameSource> made;
  {
    ChooserAnswerer person(*Gnome, true);
    made = MadeFrameSource(&why);
    ASSERT_TRUE(made) << why.toStdString() << person.Problem;
  }
  WatchedCast* watched = WatchTheCast(
      std::move(made), [&pattern](int k) { pattern.Show(k); }, pattern.Place);
  ASSERT_TRUE(watched);
  WatchedCast& grab = *watched;

  // Far enough from the marker that mutter's shadow around the frame
  // window does not darken it.
  const QPoint first = pattern.Place + QPoint(200, 120);
  MovedRecording recording{.MoviePath = Folder.filePath("recorded.mvi"),
                           .First = first,
                           .Moved = first + QPoint(36, 30)};
  ASSERT_NO_FATAL_FAILURE(RecordWithAMove(grab, recording, PlaceHole));

  // mutter draws an X11 window on a scaled monitor with filtering: the
  // hole's last column and row show a quarter of the border beside it.
  // Those pixels go in as the program saw them; all others are checked.
  const bool scaled = Gnome->Scale() != 1;
  const auto expected = [&](int k) {
    const int w = 192, h = 160;
    std::vector<uint8_t> painted = Painted(k, grab.Origins[k], w, h, pattern.Place);
    if (scaled) TakeEdge(grab.Grabs[k], painted, w, h);
    // On a busy machine mutter may still draw the frame window at its old
    // place in the first frames after the move: those go in as the program
    // saw them, and the picture must be right again after them.
    constexpr int kMoveSettleTicks = 3;
    const int moved = recording.MoveTick;
    if (moved >= 0 && k >= moved && k < moved + kMoveSettleTicks) return grab.Grabs[k];
    return painted;
  };
  ExpectTheMovieOfThePictures(grab, recording, expected, Folder.path(),
                              QStringLiteral(BRISKLET_CONVERT));
}

// The user stops sharing the screen while the movie records (here the
// portal's backend ends, and mutter with it ends the cast).
TEST_F(GnomeCastTest, CastThatEndsMidMovieStopsItAndKeepsWholeRecords) {
  PatternProgram pattern;
  std::string problem;
  ASSERT_TRUE(pattern.Start(problem)) << problem;
  const QString path = Folder.filePath("ended.mvi");
  {
    ChooserAnswerer person(*Gnome, true);
    ClickNewAndWait(path, {"96", "80", "100%", "Ordered"});
  }
  ExpectTheCastsEndToStopTheMovie(
      path, [&pattern](int k) { pattern.Show(k); }, [] { Gnome->EndPortalBackend(); });
}

}  // namespace
}  // namespace brisklet::test
