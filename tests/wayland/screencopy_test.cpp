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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cast_test_support.h"
#include "pattern.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/frame_source.h"
#include "shell/wlr_screencopy_grab.h"
#include "shell_test_support.h"
#include "wayland_rig.h"

namespace brisklet::test {
namespace {

constexpr int kW = 192, kH = 160;  // the hole at 96 by 80, 50%

// The program's own grab; before each grab the native window paints the
// tick's picture and is given a moment to reach the screen (the program
// itself never waits). What each grab gave is kept.
class WatchedCopy final : public FrameSource {
 public:
  WatchedCopy(PatternProgram* pattern, std::unique_ptr<WlrScreencopyGrab> inner)
      : Pattern(pattern), Inner(std::move(inner)) {}
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override {
    if (Pattern) {
      Pattern->Show(Ticks);
      QTest::qWait(40);  // painted, composited and copied by the next frame of the output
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
  std::unique_ptr<FrameSource> made = MakeFrameSource(*FrameForm, &why);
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
// the events for brisklet-convert.
void RecordAcrossAMove(WatchedCopy& grab, const QString& moviePath, QPoint first, QPoint second,
                       int& startTick, QStringList& events) {
  ClickNew(moviePath, {"96", "80", "50%", "Floyd-Steinberg"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  ASSERT_NO_FATAL_FAILURE(PlaceHole(first));
  startTick = grab.Ticks;
  const std::vector<TimedStep> steps = {
      {startTick + 3,
       [] {
         Click(Form1->RecBtn);
         return QString("record");
       }},
      {startTick + 12,
       [&] {
         EXPECT_NO_FATAL_FAILURE(PlaceHole(second));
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
  EXPECT_GE(fresh, (grab.Ticks - startTick) / 2);  // it follows the screen, not a stale copy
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

}  // namespace
}  // namespace brisklet::test
