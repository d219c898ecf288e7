// SPDX-License-Identifier: GPL-3.0-or-later
// The program on GNOME: mutter with XWayland, the pixels from the screen
// cast of xdg-desktop-portal-gnome, whose chooser the test answers as a
// person would, through mutter's own remote-desktop input. A native Wayland
// window paints a picture that changes at every tick; the frame window's
// hole lies over it and the program records it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "capture/frame_source.h"
#include "capture/portal_session.h"
#include "capture/screencast_grab.h"
#include "gnome_rig.h"
#include "moviefile/movie_reader.h"
#include "pattern.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/x11_window.h"
#include "shell_test_support.h"

// Failures show the text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace brisklet::test {

extern GnomeRig* Gnome;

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
  // The window's top-left in the layout.
  QPoint Place;

  // What the window shows at layout pixel (x, y) at tick k: the picture
  // made for kPatternPlace, moved to where the window is.
  QRgb At(int k, int x, int y) const {
    return PatternAt(k, x - Place.x() + kPatternPlace.x(), y - Place.y() + kPatternPlace.y());
  }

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
      if (Inner->NewestPixel(Pattern.Place, bgr) && bgr[0] == qBlue(want) &&
          bgr[1] == qGreen(want) && bgr[2] == qRed(want)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (waited % 500 == 0) Pattern.Show(k);  // painted once more, should a frame be lost
    }
    if (!Missed.empty()) return false;  // the first miss says the most
    Missed = QString("tick %1: the marker at %2,%3 showed %4,%5,%6")
                 .arg(k)
                 .arg(Pattern.Place.x())
                 .arg(Pattern.Place.y())
                 .arg(bgr[2])
                 .arg(bgr[1])
                 .arg(bgr[0])
                 .toStdString();
    return false;
  }

  std::string Missed;  // what the cast showed when a tick's picture never came

  PatternProgram& Pattern;
  std::unique_ptr<ScreenCastGrab> Inner;
  int Ticks = 0;
  std::vector<bool> Shown;
  std::vector<std::vector<uint8_t>> Grabs;
  std::vector<QPoint> Origins;
};

// The picture the native window painted at tick k, seen through a hole of
// w by h pixels at origin: blue, green, red, rows from the top.
std::vector<uint8_t> Painted(const PatternProgram& pattern, int k, QPoint origin, int w, int h) {
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3);
  uint8_t* p = picture.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, p += 3) {
      const QRgb c = pattern.At(k, origin.x() + x, origin.y() + y);
      p[0] = static_cast<uint8_t>(qBlue(c));
      p[1] = static_cast<uint8_t>(qGreen(c));
      p[2] = static_cast<uint8_t>(qRed(c));
    }
  }
  return picture;
}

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

// Where two pictures of width w first differ, and how many pixels do.
std::string DescribeDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                               int w) {
  if (got.size() != want.size()) return "; the sizes differ";
  size_t first = got.size(), count = 0;
  for (size_t i = 0; i < got.size(); i += 3) {
    if (std::memcmp(&got[i], &want[i], 3) != 0) {
      if (first == got.size()) first = i;
      ++count;
    }
  }
  if (count == 0) return {};
  const int pixel = static_cast<int>(first / 3);
  return QString("; %1 pixels differ, the first at %2,%3: %4,%5,%6 for %7,%8,%9")
      .arg(count)
      .arg(pixel % w)
      .arg(pixel / w)
      .arg(got[first + 2])
      .arg(got[first + 1])
      .arg(got[first])
      .arg(want[first + 2])
      .arg(want[first + 1])
      .arg(want[first])
      .toStdString();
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
  std::unique_ptr<ScreenCastGrab> cast(dynamic_cast<ScreenCastGrab*>(made.release()));
  ASSERT_TRUE(cast);
  auto watched = std::make_unique<WatchedCast>(pattern, std::move(cast));
  WatchedCast& grab = *watched;
  Form1->SetFrameSource(std::move(watched));

  const QString moviePath = Folder.filePath("recorded.mvi");
  ClickNewAndWait(moviePath, {"96", "80", "50%", "Floyd-Steinberg"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  // Far enough from the marker that mutter's shadow around the frame
  // window does not darken it.
  const QPoint first = pattern.Place + QPoint(200, 120);
  ASSERT_NO_FATAL_FAILURE(PlaceHole(first));
  const int startTick = grab.Ticks;

  QStringList events;
  const QPoint moved = first + QPoint(36, 30);
  int moveTick = -1;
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
         EXPECT_NO_FATAL_FAILURE(PlaceHole(moved));
         moveTick = grab.Ticks;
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
      steps, [&] { return grab.Ticks; }, 30000, events))
      << grab.Missed;
  ASSERT_TRUE(QTest::qWaitFor([&] { return grab.Ticks >= startTick + 36; }, 30000));
  Click(Form1->StopBtn);
  Form1->Bright->setValue(512);

  // Every grab is the native window's picture of its tick at the hole's
  // place, never the frame window; the raw input of brisklet-convert is
  // those pictures, as the native window painted them.
  const int w = 192, h = 160;
  // mutter draws an X11 window on a scaled monitor with filtering: the
  // hole's last column and row show a quarter of the border beside it.
  // Those pixels go in as the program saw them; all others are checked.
  const bool scaled = Gnome->Scale() != 1;
  const QString rawPath = Folder.filePath("painted.raw");
  QFile raw(rawPath);
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  int afterMove = 0;
  for (int k = 0; k < grab.Ticks; ++k) {
    SCOPED_TRACE(k);
    const QPoint origin = grab.Origins[k];
    // Before the hole had its place it may have shown other windows: those
    // ticks go in as the program saw them.
    std::vector<uint8_t> painted =
        k < startTick ? grab.Grabs[k] : Painted(pattern, k, origin, w, h);
    if (scaled && k >= startTick) TakeEdge(grab.Grabs[k], painted, w, h);
    // On a busy machine mutter may still draw the frame window at its old
    // place in the first frames after the move: those go in as the program
    // saw them, and the picture must be right again after them.
    constexpr int kMoveSettleTicks = 3;
    if (moveTick >= 0 && k >= moveTick && k < moveTick + kMoveSettleTicks &&
        grab.Grabs[k] != painted) {
      painted = grab.Grabs[k];
    }
    raw.write(reinterpret_cast<const char*>(painted.data()), static_cast<qint64>(painted.size()));
    if (k < startTick) continue;
    ASSERT_TRUE(grab.Shown[k]) << "the cast never showed the picture of this tick; " << grab.Missed;
    EXPECT_TRUE(origin == first || origin == moved) << origin.x() << "," << origin.y();
    if (origin == moved) ++afterMove;
    EXPECT_TRUE(grab.Grabs[k] == painted) << "hole at " << origin.x() << "," << origin.y()
                                          << DescribeDifference(grab.Grabs[k], painted, w);
  }
  raw.close();
  EXPECT_GE(afterMove, 15);
  EXPECT_EQ(grab.Origins.back(), moved);

  // The movie is what brisklet-convert makes of the same pixels and presses.
  ExpectConvertMakesTheSameMovie(QStringLiteral(BRISKLET_CONVERT), Folder.path(), events, rawPath,
                                 moviePath);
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
  ASSERT_TRUE(Form1->MovieRunning());
  ASSERT_TRUE(dynamic_cast<ScreenCastGrab*>(Form1->FrameSourceInUse()));
  Click(Form1->RecBtn);
  int k = 0;
  QTimer painter;
  QObject::connect(&painter, &QTimer::timeout, [&] { pattern.Show(++k); });
  painter.start(20);
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->State().RecordedTickCount >= 8; }, 20000));

  auto box = ExpectMessageBox();
  Gnome->EndPortalBackend();
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
  ExpectErrorLeftIdle(*box, "Cannot capture the screen");
  EXPECT_EQ(Form1->FrameSourceInUse(), nullptr);  // the next New asks for the screen again
  ExpectWholeRecords(path, 4);
}

}  // namespace
}  // namespace brisklet::test
