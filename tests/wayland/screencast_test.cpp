// The program on a Wayland desktop: it runs on XWayland, and the pixels
// come from the compositor's screen cast through the portal. A native
// Wayland window paints a picture that changes at every tick; the frame
// window's hole lies over it and the program records it.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "moviefile/movie_reader.h"
#include "pattern.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/frame_source.h"
#include "shell/portal_session.h"
#include "shell/screencast_grab.h"
#include "shell/x11_window.h"
#include "shell_test_support.h"
#include "wayland_rig.h"

// Failures show the text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace brisklet::test {

extern WaylandRig* Rig;

namespace {

// The native window, in a program of its own on Qt's wayland platform.
class PatternProgram {
 public:
  bool Start(std::string& problem) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.remove("DISPLAY");
    Process.setProcessEnvironment(environment);
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(QStringLiteral(BRISKLET_PATTERN_WINDOW), {});
    if (!Process.waitForStarted(10000)) {
      problem = "the pattern window did not start";
      return false;
    }
    // Placed by sway's rule; the pictures are made for that place.
    QRect place;
    const bool placed =
        QTest::qWaitFor([&] { return (place = PlaceInSway()) == kPatternPlace; }, 10000);
    if (!placed) {
      problem = QString("the pattern window is at %1,%2 %3x%4, not where sway's rule puts it")
                    .arg(place.x())
                    .arg(place.y())
                    .arg(place.width())
                    .arg(place.height())
                    .toStdString();
    }
    return placed;
  }
  ~PatternProgram() {
    Process.closeWriteChannel();  // it ends when its input does
    if (!Process.waitForFinished(5000)) {
      Process.kill();
      Process.waitForFinished(5000);
    }
  }
  void Show(int k) {
    Process.write(QByteArray::number(k) + '\n');
    Process.waitForBytesWritten(2000);
  }

 private:
  static QRect PlaceInSway() {
    std::string tree;
    if (!Rig->Sway({"-t", "get_tree"}, &tree)) return {};
    std::function<QRect(const QJsonObject&)> find = [&](const QJsonObject& node) -> QRect {
      if (node.value("app_id").toString() == "brisklet-pattern") {
        const QJsonObject r = node.value("rect").toObject();
        return {r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                r.value("height").toInt()};
      }
      for (const char* list : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(list).toArray()) {
          const QRect found = find(child.toObject());
          if (!found.isNull()) return found;
        }
      }
      return {};
    };
    return find(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
  }

  QProcess Process;
};

// The program's own screen-cast grab; before each grab the native window
// paints the tick's picture, and the grab waits until the cast shows it
// (the program itself never waits), so that every tick's picture is known.
class WatchedCast final : public FrameSource {
 public:
  WatchedCast(PatternProgram& pattern, std::unique_ptr<ScreenCastGrab> inner)
      : Pattern(pattern), Inner(std::move(inner)) {}
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override {
    Pattern.Show(Ticks);
    Shown.push_back(WaitUntilCastShows(Ticks));
    const GrabResult result = Inner->Grab(params, captureBuffer);
    const size_t bytes =
        static_cast<size_t>(params.W * params.ZoomFactor) * params.H * params.ZoomFactor * 3;
    Grabs.emplace_back(captureBuffer, captureBuffer + bytes);
    Origins.push_back(Inner->LastOrigin());
    ++Ticks;
    return result;
  }
  bool WaitUntilCastShows(int k) {
    const QRgb want = MarkerColour(k);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    uint8_t bgr[3] = {};
    for (int waited = 1; std::chrono::steady_clock::now() < deadline; ++waited) {
      if (Inner->NewestPixel(kPatternPlace.topLeft(), bgr) && bgr[0] == qBlue(want) &&
          bgr[1] == qGreen(want) && bgr[2] == qRed(want)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The wlroots portal can miss a change that comes while it is between
      // two frames, and then sends none until the screen changes again:
      // the same picture painted once more is such a change.
      if (waited % 200 == 0) Pattern.Show(k);
    }
    Missed = QString("tick %1: the marker showed %2,%3,%4")
                 .arg(k)
                 .arg(bgr[2])
                 .arg(bgr[1])
                 .arg(bgr[0])
                 .toStdString();
    return false;
  }
  std::string Missed;

  PatternProgram& Pattern;
  std::unique_ptr<ScreenCastGrab> Inner;
  int Ticks = 0;
  std::vector<bool> Shown;
  std::vector<std::vector<uint8_t>> Grabs;
  std::vector<QPoint> Origins;
};

// The picture the native window painted at tick k, seen through a hole of
// w by h pixels at origin: blue, green, red, rows from the top.
std::vector<uint8_t> Painted(int k, QPoint origin, int w, int h) {
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3);
  uint8_t* p = picture.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, p += 3) {
      const QRgb c = PatternAt(k, origin.x() + x, origin.y() + y);
      p[0] = static_cast<uint8_t>(qBlue(c));
      p[1] = static_cast<uint8_t>(qGreen(c));
      p[2] = static_cast<uint8_t>(qRed(c));
    }
  }
  return picture;
}

// A whole movie: the header and whole records only.
void ExpectWholeRecords(const QString& path, size_t atLeast) {
  MovieContents movie;
  const ReadResult read = ReadMovieFile(QFile::encodeName(path).toStdString(), movie);
  ASSERT_TRUE(read.ok()) << to_string(read.Error) << " at " << read.Offset;
  EXPECT_TRUE(ValidateMovie(movie).ok());
  ASSERT_GE(movie.Records.size(), atLeast);
  EXPECT_FALSE(movie.Records.back().Cut);
}

class ScreenCastTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Folder.isValid()); }
  void TearDown() override { StopIfRunning(); }

  // Moves the frame window, as the user drags it, so that its hole's
  // top-left lies at layout pixel p.
  void PlaceHole(QPoint p) {
    const QPoint window = p - FrameForm->NativeHoleRect().topLeft();
    // Asked again until sway has the window: it may not have mapped it yet.
    std::string said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return Rig->Sway({"[title=\"Video frame$\"]", "move", "absolute", "position",
                            std::to_string(window.x()), std::to_string(window.y())},
                           &said);
        },
        5000))
        << said;
    ASSERT_TRUE(QTest::qWaitFor([&] { return X11RootPosition(*FrameForm) == window; }, 5000));
  }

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
  ClickNew(Folder.filePath("hole.mvi"), {"96", "80", "50%", "None"});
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
  std::unique_ptr<FrameSource> made = MakeFrameSource(*FrameForm, &why);
  ASSERT_TRUE(made) << why.toStdString();
  std::unique_ptr<ScreenCastGrab> cast(dynamic_cast<ScreenCastGrab*>(made.release()));
  ASSERT_TRUE(cast);
  // The portal's answer is kept for the next run of the program.
  EXPECT_FALSE(QSettings("brisklet", "brisklet").value(kRestoreTokenKey).toString().isEmpty());
  auto watched = std::make_unique<WatchedCast>(pattern, std::move(cast));
  WatchedCast& grab = *watched;
  Form1->SetFrameSource(std::move(watched));

  const QString moviePath = Folder.filePath("recorded.mvi");
  ClickNew(moviePath, {"96", "80", "50%", "Floyd-Steinberg"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  ASSERT_NO_FATAL_FAILURE(PlaceHole({400, 260}));
  const int startTick = grab.Ticks;

  QStringList events;
  QPoint moved;
  const std::vector<TimedStep> steps = {
      {startTick + 3,
       [] {
         Click(Form1->RecBtn);
         return QString("record");
       }},
      {startTick + 9,
       [] {
         Form1->Bright->triggerAction(QSlider::SliderPageStepAdd);
         return QString("bright %1").arg(Form1->Bright->value());
       }},
      {startTick + 14,
       [&] {
         // Moved while recording: the next tick grabs from the new place.
         moved = QPoint(436, 290);
         EXPECT_NO_FATAL_FAILURE(PlaceHole(moved));
         return QString();
       }},
      {startTick + 22,
       [] {
         Click(Form1->PauseBtn);
         return QString("pause");
       }},
      {startTick + 26,
       [] {
         Click(Form1->RecBtn);
         return QString("record");
       }},
  };
  ASSERT_NO_FATAL_FAILURE(RunSteps(
      steps, [&] { return grab.Ticks; }, 30000, events));
  ASSERT_TRUE(QTest::qWaitFor([&] { return grab.Ticks >= startTick + 36; }, 30000));
  Click(Form1->StopBtn);
  Form1->Bright->setValue(512);

  // Every grab is the native window's picture of its tick at the hole's
  // place, never the frame window; the raw input of brisklet-convert is
  // those pictures, as the native window painted them.
  const int w = 192, h = 160;
  const QString rawPath = Folder.filePath("painted.raw");
  QFile raw(rawPath);
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  int afterMove = 0;
  for (int k = 0; k < grab.Ticks; ++k) {
    SCOPED_TRACE(k);
    const QPoint origin = grab.Origins[k];
    // Before the hole had its place it may have shown other windows: those
    // ticks go in as the program saw them.
    const std::vector<uint8_t> painted = k < startTick ? grab.Grabs[k] : Painted(k, origin, w, h);
    raw.write(reinterpret_cast<const char*>(painted.data()), static_cast<qint64>(painted.size()));
    if (k < startTick) continue;
    ASSERT_TRUE(grab.Shown[k]) << "the cast never showed the picture of this tick; " << grab.Missed;
    EXPECT_TRUE(origin == QPoint(400, 260) || origin == moved) << origin.x() << "," << origin.y();
    if (origin == moved) ++afterMove;
    EXPECT_TRUE(grab.Grabs[k] == painted) << "hole at " << origin.x() << "," << origin.y();
  }
  raw.close();
  EXPECT_GE(afterMove, 15);
  EXPECT_EQ(grab.Origins.back(), moved);

  // The movie is what brisklet-convert makes of the same pixels and presses.
  ExpectConvertMakesTheSameMovie(QStringLiteral(BRISKLET_CONVERT), Folder.path(), events, rawPath,
                                 moviePath);
}

TEST_F(ScreenCastTest, StreamThatEndsStopsTheMovieAndKeepsWholeRecords) {
  PatternProgram pattern;
  std::string problem;
  ASSERT_TRUE(pattern.Start(problem)) << problem;
  const QString path = Folder.filePath("ended.mvi");
  ClickNew(path, {"96", "80", "100%", "Ordered"});
  ASSERT_TRUE(Form1->MovieRunning());
  auto* grab = dynamic_cast<ScreenCastGrab*>(Form1->FrameSourceInUse());
  ASSERT_TRUE(grab);
  Click(Form1->RecBtn);
  // The picture keeps changing while the movie records.
  int k = 0;
  QTimer painter;
  QObject::connect(&painter, &QTimer::timeout, [&] { pattern.Show(++k); });
  painter.start(20);
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->State().RecordedTickCount >= 8; }, 20000));

  auto box = ExpectMessageBox();
  Rig->EndPortalBackend();  // the compositor stops sharing the screen
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
  ExpectErrorLeftIdle(*box, "Cannot capture the screen");
  // The next New asks for the screen again.
  EXPECT_EQ(Form1->FrameSourceInUse(), nullptr);
  ExpectWholeRecords(path, 4);
}

TEST_F(ScreenCastTest, RestoreTokenSkipsTheChooserOnTheNextRun) {
  QString why;
  ASSERT_TRUE(MakeFrameSource(*FrameForm, &why)) << why.toStdString();  // this run's answer kept
  ASSERT_FALSE(QSettings("brisklet", "brisklet").value(kRestoreTokenKey).toString().isEmpty());
  // The chooser would now refuse: only the kept answer can give the cast.
  ASSERT_TRUE(Rig->StartPortalBackend(true));
  auto next = MakeFrameSource(*FrameForm, &why);
  EXPECT_TRUE(next) << why.toStdString();
  // Without the token the chooser is asked, and says no.
  QSettings("brisklet", "brisklet").remove(kRestoreTokenKey);
  EXPECT_FALSE(MakeFrameSource(*FrameForm, &why));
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
  ClickNew(path);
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
  ClickNew(path);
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
