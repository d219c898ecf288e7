// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a Wayland desktop: it runs on XWayland, and the pixels
// come from the compositor's screen cast through the portal. A native
// Wayland window paints a picture that changes at every tick; the frame
// window's hole lies over it and the program records it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "capture/frame_source.h"
#include "capture/portal_session.h"
#include "capture/screen_layout.h"
#include "capture/screencast_grab.h"
#include "cast_test_support.h"
#include "pattern.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/x11_window.h"
#include "shell_test_support.h"
#include "wayland_rig.h"

// Failures show the text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace brisklet::test {
namespace {

// The portal's cast, also where the compositor would copy its outputs
// itself, as on sway: what GNOME and KDE give.
class ScreenCastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    CompositorCopiesOutputs = [] { return false; };
  }
  void TearDown() override {
    StopIfRunning();
    CompositorCopiesOutputs = SavedCopiesOutputs;
  }
  bool (*const SavedCopiesOutputs)() = CompositorCopiesOutputs;

  QTemporaryDir Folder;
};

TEST_F(ScreenCastTest, GrabIsTheScreenCastOnXWayland) {
  EXPECT_EQ(GrabForThisSession(), GrabKind::ScreenCast);
}

// The frame window's own pixels (32 bits, alpha in the top byte) and
// whether its input shape takes a click at (x, y), both in window pixels.
struct FrameWindowSeen {
  int Depth = 0;
  uint32_t HoleCentre = 0, Border = 0;
  bool ClickInHole = true, ClickOnBorder = false;
};
FrameWindowSeen LookAtFrameWindow(QPoint holeCentre, QPoint border) {
  FrameWindowSeen seen;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  const auto window = static_cast<xcb_window_t>(FrameForm->winId());
  const auto pixel = [&](QPoint p) {
    uint32_t value = 0;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(p.x()),
                      static_cast<int16_t>(p.y()), 1, 1, ~0u),
        nullptr);
    if (image) {
      seen.Depth = image->depth;
      if (xcb_get_image_data_length(image) >= 4) std::memcpy(&value, xcb_get_image_data(image), 4);
      std::free(image);
    }
    return value;
  };
  seen.HoleCentre = pixel(holeCentre);
  seen.Border = pixel(border);
  xcb_shape_get_rectangles_reply_t* input = xcb_shape_get_rectangles_reply(
      c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr);
  if (input) {
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(input);
    const auto inside = [&](QPoint p) {
      for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(input); ++i) {
        if (QRect(r[i].x, r[i].y, r[i].width, r[i].height).contains(p)) return true;
      }
      return false;
    };
    seen.ClickInHole = inside(holeCentre);
    seen.ClickOnBorder = inside(border);
    std::free(input);
  }
  return seen;
}

TEST_F(ScreenCastTest, HoleIsTransparentPixelsThatTakeNoClicks) {
  ClickNewAndWait(Folder.filePath("hole.mvi"), {"96", "80", "50%", "None"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  const QRect hole = FrameForm->NativeHoleRect();
  // Painted by now: the tick raises the window and the loop has run.
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->State().TickCount >= 3; }, 10000));
  const FrameWindowSeen seen = LookAtFrameWindow(hole.center(), QPoint(1, hole.center().y()));
  EXPECT_EQ(seen.Depth, 32);                 // a window with an alpha channel
  EXPECT_EQ(seen.HoleCentre >> 24, 0u);      // see-through in the hole
  EXPECT_EQ(seen.Border >> 24, 0xffu);       // opaque beside it
  EXPECT_TRUE(FrameForm->mask().isEmpty());  // nothing cut out: the cast would show it black
  EXPECT_FALSE(seen.ClickInHole);            // clicks in the hole go below
  EXPECT_TRUE(seen.ClickOnBorder);
}

TEST_F(ScreenCastTest, RecordsANativeWindowThroughTheHoleAndFollowsAMove) {
  PatternProgram pattern;
  std::string problem;
  ASSERT_TRUE(pattern.Start(problem)) << problem;
  QString why;
  std::unique_ptr<FrameSource> made = MadeFrameSource(&why);
  ASSERT_TRUE(made) << why.toStdString();
  // The portal's answer is kept for the next run of the program.
  EXPECT_FALSE(QSettings("brisklet", "brisklet").value(kRestoreTokenKey).toString().isEmpty());
  WatchedCast* watched = WatchTheCast(
      std::move(made), [&pattern](int k) { pattern.Show(k); }, kPatternPlace.topLeft());
  ASSERT_TRUE(watched);
  WatchedCast& grab = *watched;

  MovedRecording recording{
      .MoviePath = Folder.filePath("recorded.mvi"), .First = {400, 260}, .Moved = {436, 290}};
  ASSERT_NO_FATAL_FAILURE(RecordWithAMove(grab, recording, PlaceHole));

  const auto expected = [&](int k) {
    return Painted(k, grab.Origins[k], 192, 160, kPatternPlace.topLeft());
  };
  ExpectTheMovieOfThePictures(grab, recording, expected, Folder.path(),
                              QStringLiteral(BRISKLET_CONVERT));
}

TEST_F(ScreenCastTest, StreamThatEndsStopsTheMovieAndKeepsWholeRecords) {
  PatternProgram pattern;
  std::string problem;
  ASSERT_TRUE(pattern.Start(problem)) << problem;
  const QString path = Folder.filePath("ended.mvi");
  ClickNewAndWait(path, {"96", "80", "100%", "Ordered"});
  // The compositor stops sharing the screen.
  ExpectTheCastsEndToStopTheMovie(
      path, [&pattern](int k) { pattern.Show(k); }, [] { Rig->EndPortalBackend(); });
}

// The program's streams that PipeWire holds connected, as pw-dump lists
// them: the nodes of the clients this process made.
int ProgramsStreams() {
  QProcess dump;
  dump.start("pw-dump", {});
  if (!dump.waitForFinished(10000)) return -1;
  const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
  const auto props = [](const QJsonValue& object) { return object["info"]["props"].toObject(); };
  QList<int> clients;
  for (const QJsonValue object : objects) {
    if (object["type"].toString() == "PipeWire:Interface:Client" &&
        props(object)["application.process.id"].toVariant().toLongLong() == getpid()) {
      clients.push_back(object["id"].toInt());
    }
  }
  int streams = 0;
  for (const QJsonValue object : objects) {
    streams += object["type"].toString() == "PipeWire:Interface:Node" &&
               clients.contains(props(object)["client.id"].toInt());
  }
  return streams;
}

TEST_F(ScreenCastTest, ScreenIsSharedOnlyWhileAMovieRuns) {
  ClickNewAndWait(Folder.filePath("first.mvi"));
  ASSERT_TRUE(Form1->MovieRunning());
  ASSERT_TRUE(QTest::qWaitFor([] { return ProgramsStreams() == 1; }, 10000));
  Click(Form1->StopBtn);
  EXPECT_EQ(Form1->FrameSourceInUse(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([] { return ProgramsStreams() == 0; }, 10000))
      << ProgramsStreams() << " streams after Stop";
  // The chooser would now refuse: the next New records with the kept answer.
  ASSERT_TRUE(Rig->StartPortalBackend(true));
  ClickNewAndWait(Folder.filePath("second.mvi"));
  ASSERT_TRUE(Form1->MovieRunning());
  EXPECT_TRUE(dynamic_cast<ScreenCastGrab*>(Form1->FrameSourceInUse()));
  EXPECT_TRUE(QTest::qWaitFor([] { return ProgramsStreams() == 1; }, 10000));
  Click(Form1->StopBtn);
  EXPECT_TRUE(QTest::qWaitFor([] { return ProgramsStreams() == 0; }, 10000));
}

// The wlroots portal casts one output and places its stream at 0,0
// whatever the layout: a hole on the other monitor records nothing, and the
// status says why.
TEST_F(ScreenCastTest, HoleOnAMonitorTheCastLacksRecordsNothingAndSaysSo) {
  std::string said;
  ASSERT_TRUE(Rig->Sway({"create_output"}, &said)) << said;
  ASSERT_TRUE(
      Rig->Sway({"output", "HEADLESS-2", "mode", "1280x1024", "position", "1280", "0"}, &said))
      << said;
  ASSERT_TRUE(QTest::qWaitFor([] { return RandRMonitors().size() == 2; }, 5000));
  const QString path = Folder.filePath("outside.mvi");
  ClickNewAndWait(path);
  ASSERT_TRUE(Form1->MovieRunning());
  ASSERT_NO_FATAL_FAILURE(PlaceHole({1500, 300}));
  Click(Form1->RecBtn);
  const int64_t ticks = Form1->State().TickCount;
  QTest::qWait(1000);  // some 16 ticks of the timer
  EXPECT_EQ(Form1->Info->text(), kOutsideTheSharedScreen);
  EXPECT_EQ(Form1->State().RecordedTickCount, 0);
  EXPECT_EQ(Form1->State().TickCount, ticks);  // the ticks did not happen
  // Back on the monitor the cast shows, it records.
  ASSERT_NO_FATAL_FAILURE(PlaceHole({400, 260}));
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->State().RecordedTickCount >= 5; }, 10000));
  Click(Form1->StopBtn);
  ExpectWholeRecords(path, 1);
}

TEST_F(ScreenCastTest, RestoreTokenSkipsTheChooserOnTheNextRun) {
  QString why;
  ASSERT_TRUE(MadeFrameSource(&why)) << why.toStdString();  // this run's answer kept
  ASSERT_FALSE(QSettings("brisklet", "brisklet").value(kRestoreTokenKey).toString().isEmpty());
  // The chooser would now refuse: only the kept answer can give the cast.
  ASSERT_TRUE(Rig->StartPortalBackend(true));
  auto next = MadeFrameSource(&why);
  EXPECT_TRUE(next) << why.toStdString();
  // Without the token the chooser is asked, and says no.
  QSettings("brisklet", "brisklet").remove(kRestoreTokenKey);
  EXPECT_FALSE(MadeFrameSource(&why));
  EXPECT_EQ(why, "Cannot capture the screen: the screen cast was cancelled or refused");
}

TEST_F(ScreenCastTest, PortalThatDoesNotAnswerTimesOutAndTheLoopRuns) {
  const PortalTimeouts saved = PortalWait;
  PortalWait.CallMs = 1500;
  Rig->FreezePortal(true);
  int loopTurns = 0;
  QTimer turn;
  QObject::connect(&turn, &QTimer::timeout, [&] { ++loopTurns; });
  turn.start(50);
  const QString path = Folder.filePath("frozen.mvi");
  auto box = ExpectMessageBox();
  // New returns at once and goes on from the portal's answer: it never
  // waits inside a loop of its own.
  ClickNew(path);
  EXPECT_FALSE(box->Seen);
  EXPECT_FALSE(Form1->NewBtn->isEnabled());  // one New at a time meanwhile
  EXPECT_TRUE(QTest::qWaitFor([] { return Form1->NewBtn->isEnabled(); }, 20000));
  Rig->FreezePortal(false);
  PortalWait = saved;
  EXPECT_TRUE(box->Seen);
  EXPECT_EQ(box->Text, "Cannot capture the screen: the screen cast portal did not answer");
  EXPECT_GE(loopTurns, 10);  // the message loop went on while the program waited
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  EXPECT_FALSE(FrameForm->isVisible());
}

// Without a portal, and with one whose chooser picks nothing, New says so
// and makes no file.
void ExpectNewRefused(const QString& path, const QString& text) {
  auto box = ExpectMessageBox();
  ClickNewAndWait(path);
  ExpectErrorLeftIdle(*box, text);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(Form1->FrameSourceInUse(), nullptr);
}

class NoPortalTest : public ScreenCastTest {};

TEST_F(NoPortalTest, NewSaysThereIsNoScreenCastAndMakesNoFile) {
  ExpectNewRefused(Folder.filePath("none.mvi"),
                   "Cannot capture the screen: this desktop offers no screen cast "
                   "(xdg-desktop-portal is missing or has no screen cast backend)");
}

class RefusedCastTest : public ScreenCastTest {};

TEST_F(RefusedCastTest, NewSaysTheCastWasCancelledAndMakesNoFile) {
  ExpectNewRefused(Folder.filePath("refused.mvi"),
                   "Cannot capture the screen: the screen cast was cancelled or refused");
  // And again at the next New: nothing was kept of the refusal.
  ExpectNewRefused(Folder.filePath("refused-again.mvi"),
                   "Cannot capture the screen: the screen cast was cancelled or refused");
}

}  // namespace
}  // namespace brisklet::test
