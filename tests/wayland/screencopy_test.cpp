// SPDX-License-Identifier: GPL-3.0-or-later
// The program on sway with the screen layouts people have: two monitors
// side by side, a monitor away from the origin, scales 2 and 1.5. sway
// copies the output under the hole through wlr-screencopy; every movie is
// what brisklet-convert makes of the pixels under the hole.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/frame_source.h"
#include "capture/wlr_screencopy_grab.h"
#include "cast_test_support.h"
#include "pattern.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell_test_support.h"
#include "wayland_rig.h"

namespace brisklet::test {
namespace {

constexpr int kW = 192, kH = 160;  // the hole at 96 by 80, 50%

// The program's own grab; before each grab the native window paints the
// tick's picture and the grab's copies go on until one came after it (sway
// copies at the output's next change; the program itself never waits).
// What each grab gave is kept.
constexpr uint64_t kFramesToShow = 1;
class WatchedCopy final : public FrameSource {
 public:
  WatchedCopy(PatternProgram* pattern, std::unique_ptr<WlrScreencopyGrab> inner)
      : Pattern(pattern), Inner(std::move(inner)) {}
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override {
    if (Pattern) {
      // Qt's window may hold a paint back until its next event: the same
      // picture once more is one.
      for (int shown = 0; shown < 2; ++shown) {
        Pattern->Show(Ticks);
        const uint64_t copies = Inner->Copies();
        // A late copy shows as a picture of an earlier tick.
        // Waiting inside the tick, where the message loop does not read them.
        (void)QTest::qWaitFor(
            [&] {
              Inner->ReadAnswers();
              return Inner->Copies() >= copies + kFramesToShow;
            },
            1000);
      }
    }
    const GrabResult result = Inner->Grab(params, captureBuffer);
    Grabs.emplace_back(captureBuffer, captureBuffer + kW * kH * 3);
    Origins.push_back(Inner->LastOrigin());
    ++Ticks;
    return result;
  }

  PatternProgram* Pattern;
  std::unique_ptr<WlrScreencopyGrab> Inner;
  int Ticks = 0;
  std::vector<std::vector<uint8_t>> Grabs;
  std::vector<QPoint> Origins;
};

std::unique_ptr<WatchedCopy> WatchTheProgramsGrab(PatternProgram* pattern) {
  QString why;
  std::unique_ptr<FrameSource> made = MadeFrameSource(&why);
  EXPECT_TRUE(made) << why.toStdString();
  std::unique_ptr<WlrScreencopyGrab> copy(dynamic_cast<WlrScreencopyGrab*>(made.release()));
  EXPECT_TRUE(copy) << "not the screencopy grab";
  if (!copy) return nullptr;
  return std::make_unique<WatchedCopy>(pattern, std::move(copy));
}

bool SwayDoes(const std::vector<std::vector<std::string>>& commands, std::string& said) {
  for (const auto& command : commands) {
    if (!Rig->Sway(command, &said)) return false;
  }
  return true;
}

// Records a movie through the real buttons: the hole at first, then moved
// to second while recording; gives the tick the recording starts at and
// the events for brisklet-convert. atEach runs on each place, a few ticks
// after the hole came there.
void RecordAcrossAMove(WatchedCopy& grab, const QString& moviePath, QPoint first, QPoint second,
                       int& startTick, QStringList& events,
                       const std::function<void(QPoint)>& atEach = nullptr) {
  ClickNew(moviePath, {"96", "80", "50%", "Floyd-Steinberg"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  ASSERT_NO_FATAL_FAILURE(PlaceHole(first));
  startTick = grab.Ticks;
  const std::vector<TimedStep> steps = {
      RecordStep(startTick + 3),
      {startTick + 8,
       [&] {
         if (atEach) atEach(first);
         return QString();
       }},
      {startTick + 12,
       [&] {
         EXPECT_NO_FATAL_FAILURE(PlaceHole(second));
         return QString();
       }},
      {startTick + 18,
       [&] {
         if (atEach) atEach(second);
         return QString();
       }},
  };
  ASSERT_NO_FATAL_FAILURE(RunSteps(
      steps, [&] { return grab.Ticks; }, 30000, events));
  ASSERT_TRUE(QTest::qWaitFor([&] { return grab.Ticks >= startTick + 24; }, 30000));
  Click(Form1->StopBtn);
}

// The raw pictures for brisklet-convert: before the hole had its place the
// grabs as the program saw them, after it each tick's expected picture.
bool WriteRaw(const QString& path, const WatchedCopy& grab,
              const std::vector<std::vector<uint8_t>>& expected) {
  QFile raw(path);
  if (!raw.open(QIODevice::WriteOnly)) return false;
  for (size_t k = 0; k < grab.Grabs.size(); ++k) {
    const std::vector<uint8_t>& picture = expected[k].empty() ? grab.Grabs[k] : expected[k];
    raw.write(reinterpret_cast<const char*>(picture.data()), static_cast<qint64>(picture.size()));
  }
  return true;
}

// A layout of sway's outputs, the native window on it and the hole's two
// places on it.
struct LayoutCase {
  const char* Name;
  std::vector<std::vector<std::string>> Layout;  // swaymsg commands
  QPoint WindowAt;                               // the native window's top-left
  QPoint First, Second;                          // the hole's top-left before and after the move
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.Name; }

class ScreencopyTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(Folder.isValid()); }
  void TearDown() override { StopIfRunning(); }
  QTemporaryDir Folder;
};

TEST(ScreencopyChoice, GrabIsTheScreencopyOnSway) {
  EXPECT_EQ(GrabForThisSession(), GrabKind::Screencopy);
}

// The compositor copies the screen for the program only while a movie runs.
TEST(ScreencopyChoice, NothingIsCopiedOnceAMovieHasEnded) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ClickNewAndWait(folder.filePath("short.mvi"));
  auto* grab = dynamic_cast<WlrScreencopyGrab*>(Form1->FrameSourceInUse());
  ASSERT_TRUE(grab);
  Click(Form1->RecBtn);
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->State().RecordedTickCount >= 8; }, 10000));
  EXPECT_GT(grab->Copies(), 4u);
  Click(Form1->StopBtn);
  QTest::qWait(1000);  // a copy asked for before the end comes back
  const uint64_t copies = grab->Copies();
  QTest::qWait(1500);
  EXPECT_EQ(grab->Copies(), copies);
  EXPECT_EQ(Form1->FrameSourceInUse(), grab);  // kept for the next movie: it shares nothing
}

// The native window paints a new picture at every tick; each grab must be
// the picture of its own tick or of one just before, at the hole's place on
// its monitor, at its scale.
TEST_P(ScreencopyTest, MovieIsThePixelsUnderTheHoleAcrossAMove) {
  const LayoutCase& c = GetParam();
  std::string said;
  ASSERT_TRUE(SwayDoes(c.Layout, said)) << said;
  PatternProgram pattern;
  std::string problem;
  ASSERT_TRUE(pattern.Start(problem)) << problem;
  ASSERT_TRUE(pattern.MoveTo(c.WindowAt));
  auto watched = WatchTheProgramsGrab(&pattern);
  ASSERT_TRUE(watched);
  WatchedCopy& grab = *watched;
  Form1->SetFrameSource(std::move(watched));
  const QString moviePath = Folder.filePath("layout.mvi");
  int startTick = 0;
  QStringList events;
  ASSERT_NO_FATAL_FAILURE(RecordAcrossAMove(grab, moviePath, c.First, c.Second, startTick, events));

  std::vector<std::vector<uint8_t>> expected(grab.Grabs.size());
  int fresh = 0, afterMove = 0;
  for (int k = startTick; k < grab.Ticks; ++k) {
    SCOPED_TRACE(k);
    const QPoint origin = grab.Origins[k];
    ASSERT_TRUE(origin == c.First || origin == c.Second) << origin.x() << "," << origin.y();
    afterMove += origin == c.Second;
    std::optional<int> shows;
    for (int j = k; j >= std::max(0, k - 3) && !shows; --j) {
      if (grab.Grabs[k] == Painted(j, origin, kW, kH, pattern.Place())) shows = j;
    }
    ASSERT_TRUE(shows) << "the grab is not the picture of this tick or one before it, at "
                       << origin.x() << "," << origin.y();
    fresh += *shows == k;
    expected[k] = Painted(*shows, origin, kW, kH, pattern.Place());
  }
  EXPECT_GE(afterMove, 8);
  // It follows the screen, not a stale copy (every tick here, some slack for
  // a loaded machine).
  EXPECT_GE(fresh * 4, (grab.Ticks - startTick) * 3);
  const QString rawPath = Folder.filePath("under-the-hole.raw");
  ASSERT_TRUE(WriteRaw(rawPath, grab, expected));
  ExpectConvertMakesTheSameMovie(QStringLiteral(BRISKLET_CONVERT), Folder.path(), events, rawPath,
                                 moviePath);
}

const std::vector<std::string> kSecondMonitor[] = {
    {"create_output"}, {"output", "HEADLESS-2", "mode", "1280x1024", "position", "1280", "0"}};

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScreencopyTest,
    ::testing::Values(
        // The native window across both monitors; the hole goes from the
        // first to the second.
        LayoutCase{"TwoMonitorsFromFirstToSecond",
                   {kSecondMonitor[0], kSecondMonitor[1]},
                   {1000, 200},
                   {1040, 260},
                   {1400, 300}},
        LayoutCase{"TwoMonitorsFromSecondToFirst",
                   {kSecondMonitor[0], kSecondMonitor[1]},
                   {1000, 200},
                   {1300, 280},
                   {1060, 240}},
        LayoutCase{"MonitorAt200x100",
                   {{"output", "HEADLESS-1", "position", "200", "100"}},
                   {300, 200},
                   {400, 260},
                   {436, 290}},
        LayoutCase{
            "Scale2", {{"output", "HEADLESS-1", "scale", "2"}}, {100, 40}, {300, 200}, {340, 240}}),
    [](const ::testing::TestParamInfo<LayoutCase>& layout) { return layout.param.Name; });

// The whole output as grim (wlr-screencopy, another client) sees it: red,
// green, blue, rows from the top.
struct Screenshot {
  int Width = 0, Height = 0;
  QByteArray Rgb;
};
bool TakeScreenshot(const QString& path, Screenshot& shot) {
  if (QProcess::execute("grim", {"-o", "HEADLESS-1", "-t", "ppm", path}) != 0) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = file.readAll();
  // "P6", the size and the largest value, each ended by one white space.
  QList<QByteArray> fields;
  qsizetype at = 0;
  while (fields.size() < 4 && at < data.size()) {
    const qsizetype end = data.indexOf('\n', at);
    if (end < 0) return false;
    for (const QByteArray& f : data.mid(at, end - at).split(' ')) {
      if (!f.isEmpty()) fields.push_back(f);
    }
    at = end + 1;
  }
  if (fields.size() != 4 || fields[0] != "P6" || fields[3] != "255") return false;
  shot.Width = fields[1].toInt();
  shot.Height = fields[2].toInt();
  shot.Rgb = data.mid(at);
  return shot.Rgb.size() == qsizetype{shot.Width} * shot.Height * 3;
}

// The hole at origin on a monitor at 0,0 of logical by logical pixels,
// read from shot by the program's rule: each hole pixel is the output
// pixel under its centre.
std::vector<uint8_t> UnderTheHole(const Screenshot& shot, QPoint origin, QSize logical) {
  std::vector<uint8_t> picture(static_cast<size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y) {
    const int row = (2 * (origin.y() + y) + 1) * shot.Height / (2 * logical.height());
    for (int x = 0; x < kW; ++x) {
      const int column = (2 * (origin.x() + x) + 1) * shot.Width / (2 * logical.width());
      const char* rgb = shot.Rgb.constData() + (static_cast<size_t>(row) * shot.Width + column) * 3;
      uint8_t* bgr = picture.data() + (static_cast<size_t>(y) * kW + x) * 3;
      bgr[0] = static_cast<uint8_t>(rgb[2]);
      bgr[1] = static_cast<uint8_t>(rgb[1]);
      bgr[2] = static_cast<uint8_t>(rgb[0]);
    }
  }
  return picture;
}

// At scale 1.5 the compositor blends neighbouring pixels, so the picture
// under the hole is known only from the output's own pixels: a still
// picture, photographed by grim at each of the hole's places.
TEST(ScreencopyAtFractionalScale, MovieIsTheOutputsPixelsUnderTheHoleAtScaleOneAndAHalf) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  std::string said;
  ASSERT_TRUE(Rig->Sway({"output", "HEADLESS-1", "mode", "1920x1536", "scale", "1.5"}, &said))
      << said;
  const QSize logical(1280, 1024);
  PatternProgram pattern;
  std::string problem;
  ASSERT_TRUE(pattern.Start(problem)) << problem;
  auto watched = WatchTheProgramsGrab(nullptr);
  ASSERT_TRUE(watched);
  WatchedCopy& grab = *watched;
  Form1->SetFrameSource(std::move(watched));
  std::map<int, Screenshot> shots;  // by the hole's x
  const QString moviePath = folder.filePath("scaled.mvi");
  int startTick = 0;
  QStringList events;
  ASSERT_NO_FATAL_FAILURE(RecordAcrossAMove(
      grab, moviePath, {401, 261}, {436, 290}, startTick, events, [&](QPoint hole) {
        EXPECT_TRUE(TakeScreenshot(folder.filePath("shot.ppm"), shots[hole.x()]));
      }));
  StopIfRunning();
  ASSERT_EQ(shots.size(), 2u);
  std::vector<std::vector<uint8_t>> expected(grab.Grabs.size());
  for (int k = startTick; k < grab.Ticks; ++k) {
    SCOPED_TRACE(k);
    const QPoint origin = grab.Origins[k];
    ASSERT_TRUE(shots.count(origin.x())) << origin.x() << "," << origin.y();
    expected[k] = UnderTheHole(shots[origin.x()], origin, logical);
    ASSERT_TRUE(grab.Grabs[k] == expected[k]) << "hole at " << origin.x() << "," << origin.y();
  }
  const QString rawPath = folder.filePath("under-the-hole.raw");
  ASSERT_TRUE(WriteRaw(rawPath, grab, expected));
  ExpectConvertMakesTheSameMovie(QStringLiteral(BRISKLET_CONVERT), folder.path(), events, rawPath,
                                 moviePath);
}

}  // namespace
}  // namespace brisklet::test
