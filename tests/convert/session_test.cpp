// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion session as the window drives it: on a worker thread, with
// the bars moved and the buttons pressed from another thread, paused so that
// it waits, stopped early; and what it reports on the way.
#include "convert/session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/open_input.h"
#include "convert/progress.h"

namespace brisklet {
namespace {

namespace fs = std::filesystem;

constexpr MovieParams kParams = {48, 40, 1, kDitherFloydSteinberg, 18};

// A folder of the test's own, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/brisklet-session-XXXXXX";
    path_ = ::mkdtemp(name) ? name : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Which records of a movie carry the whole picture, as the first after New
// or Record does; the others carry the rectangle around the moving square.
std::vector<int> WholeRecords(const std::vector<uint8_t>& movie) {
  std::vector<int> whole;
  for (size_t at = 16, record = 0; at + 4 <= movie.size(); ++record) {
    const int left = movie[at], top = movie[at + 1], width = movie[at + 2], height = movie[at + 3];
    if (left == 0 && top == 0 && width == kParams.W && height == kParams.H)
      whole.push_back(static_cast<int>(record));
    at += 4 + 4 * size_t(width / 8) * height;
  }
  return whole;
}

// Pictures that move a little every tick, so that the rectangles and the
// dithering change along. onGrab runs inside each Grab, on the session's thread.
class MovingPictures final : public FrameInput {
 public:
  MovingPictures(int ticks, std::function<void(int tick)> onGrab = nullptr)
      : ticks_(ticks), onGrab_(std::move(onGrab)) {}
  bool Probe() override { return ticks_ > 0; }
  GrabResult Grab(const MovieParams& p, uint8_t* buffer) override {
    if (next_ == ticks_) return GrabResult::End;
    const int w = p.W * p.ZoomFactor, h = p.H * p.ZoomFactor;
    const int left = 3 * next_ % 30, top = 2 * next_ % 24;  // a 12 by 10 square
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool square = x >= left && x < left + 12 && y >= top && y < top + 10;
        uint8_t* px = buffer + 3 * (y * w + x);
        px[0] = px[1] = px[2] = static_cast<uint8_t>(square ? 230 : (x * 4 + y * 3) % 200);
      }
    }
    if (onGrab_) onGrab_(next_);
    ++next_;
    grabs.fetch_add(1);
    return GrabResult::Picture;
  }
  std::string Problem() const override { return ticks_ > 0 ? "" : "holds no pictures"; }
  int64_t ExpectedTicks() const override { return ticks_; }
  std::atomic<int> grabs{0};

 private:
  int ticks_;
  std::function<void(int)> onGrab_;
  int next_ = 0;
};

ConvertSettings Settings(const std::string& output, const std::string& events = "") {
  ConvertSettings settings;
  settings.Output = output;
  settings.Params = kParams;
  settings.Compression = 6;
  Result<std::vector<SessionEvent>> parsed = ParseEvents(events);
  EXPECT_TRUE(parsed) << parsed.Error();
  if (parsed) settings.Events = std::move(*parsed);
  return settings;
}

// The movie of the same pictures scripted by an events file, as brisklet-convert makes it.
std::vector<uint8_t> ScriptedMovie(const std::string& events, int ticks, const TempFolder& dir) {
  const std::string path = dir.File("scripted.mvi");
  MovingPictures input(ticks);
  SessionControl control;
  NoPresentation view;
  const SessionResult result = RunSession(Settings(path, events), input, control, view);
  EXPECT_TRUE(result.Ok()) << result.Problem;
  std::vector<uint8_t> bytes = ReadBytes(path);
  fs::remove(path);
  return bytes;
}

// What the window's GUI thread does while the session runs on a worker:
// after the session's grab of a tick, the GUI thread presses or moves, and
// only then does the session go on.
struct GuiStep {
  int afterTick;
  std::function<void(SessionControl&)> press;
};

class WorkerSession {
 public:
  WorkerSession(const ConvertSettings& settings, int ticks, std::vector<GuiStep> steps,
                bool waitWhilePaused)
      : control(waitWhilePaused), steps_(std::move(steps)) {
    input_ = std::make_unique<MovingPictures>(ticks, [this](int tick) { Handshake(tick); });
    worker_ = std::thread([this, settings] {
      NoPresentation view;
      result = RunSession(settings, *input_, control, view);
    });
    // The GUI thread's side: wait for each step's tick, press, let the session go on.
    for (const GuiStep& step : steps_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return grabbed_ == step.afterTick; });
      step.press(control);
      released_ = step.afterTick;
      changed_.notify_all();
    }
  }
  // True once the session blocks, paused, waiting for Record or Stop; false
  // if it has not after ten seconds.
  bool BecomesWaiting() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!control.Waiting()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::yield();
    }
    return true;
  }
  int Grabs() const { return input_->grabs.load(); }
  SessionResult Finish() {
    worker_.join();
    return result;
  }
  ~WorkerSession() {
    if (worker_.joinable()) {
      control.Stop();
      worker_.join();
    }
  }

  SessionControl control;
  SessionResult result;

 private:
  void Handshake(int tick) {
    bool step = false;
    for (const GuiStep& s : steps_) step = step || s.afterTick == tick;
    if (!step) return;
    std::unique_lock lock(mutex_);
    grabbed_ = tick;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ == tick; });
  }

  std::vector<GuiStep> steps_;
  std::unique_ptr<MovingPictures> input_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int grabbed_ = -1, released_ = -1;
};

struct ControlCase {
  const char* name;
  std::vector<GuiStep> steps;
  const char* events;                  // the same presses and moves as an events file gives them
  std::vector<int> wholeRecords = {};  // if not empty: the records with the whole picture
};

std::ostream& operator<<(std::ostream& out, const ControlCase& c) { return out << c.name; }

class FromTheGuiThread : public testing::TestWithParam<ControlCase> {};

// Each press and move applies from the tick after the one during which it
// came, exactly as an events line for that tick does.
TEST_P(FromTheGuiThread, MakesTheMovieOfTheSameEventsFile) {
  const ControlCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File("window.mvi");
  WorkerSession session(Settings(path), 24, c.steps, false);
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.Ok()) << result.Problem;
  const std::vector<uint8_t> expected = ScriptedMovie(c.events, 24, dir);
  EXPECT_GT(expected.size(), 16u);
  const std::vector<uint8_t> movie = ReadBytes(path);
  EXPECT_TRUE(movie == expected) << "the movies differ";
  if (!c.wholeRecords.empty()) {
    EXPECT_EQ(WholeRecords(movie), c.wholeRecords);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, FromTheGuiThread,
    testing::Values(
        ControlCase{"Bars",
                    {{3,
                      [](SessionControl& c) {
                        c.MoveBright(700);
                        c.MoveContr(300);
                      }},
                     {7, [](SessionControl& c) { c.MoveCth(30); }},
                     {8, [](SessionControl& c) { c.MoveBright(650); }}},
                    "4 bright 700\n4 contr 300\n8 cth 30\n9 bright 650\n"},
        // The first bar to move sets both settings, the other standing at 512.
        ControlCase{"OneBar", {{5, [](SessionControl& c) { c.MoveContr(900); }}}, "6 contr 900\n"},
        ControlCase{"PauseInsideAPairAndRecord",
                    {{4, [](SessionControl& c) { c.Pause(); }},
                     {10, [](SessionControl& c) { c.Record(); }}},
                    "5 pause\n11 record\n",
                    // The paused pair is written whole; the pair after Record is the whole picture.
                    {0, 3}},
        // Both presses count: the next pair carries the whole picture again.
        ControlCase{"PauseAndRecordBetweenTwoTicks",
                    {{5,
                      [](SessionControl& c) {
                        c.Pause();
                        c.Record();
                      }}},
                    "6 pause\n6 record\n",
                    {0, 3}},
        // A Record while recording does nothing.
        ControlCase{"RecordWhileRecording", {{5, [](SessionControl& c) { c.Record(); }}}, "", {0}},
        ControlCase{"StopInsideAPair", {{6, [](SessionControl& c) { c.Stop(); }}}, "7 stop\n"}),
    [](const testing::TestParamInfo<ControlCase>& param) { return std::string(param.param.name); });

// Paused, the window's session writes out its latched pair and then waits,
// reading nothing, until Record: the movie then goes on with the next
// picture, as a script that pauses and records again at that tick.
TEST(WaitWhilePaused, ReadsNothingUntilRecord) {
  const struct {
    int pauseAfterTick;
    int waitsBeforeTick;  // the first tick of the next pair
    const char* events;
  } cases[] = {
      {4, 6, "5 pause\n6 record\n"},  // pressed during a pair's first tick
      {5, 6, "6 pause\n6 record\n"},  // pressed at the end of a pair
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    TempFolder dir;
    const std::string path = dir.File("window.mvi");
    WorkerSession session(Settings(path), 20,
                          {{c.pauseAfterTick, [](SessionControl& s) { s.Pause(); }}}, true);
    ASSERT_TRUE(session.BecomesWaiting());
    EXPECT_EQ(session.Grabs(), c.waitsBeforeTick);
    session.control.Record();
    const SessionResult result = session.Finish();
    ASSERT_TRUE(result.Ok()) << result.Problem;
    EXPECT_EQ(result.Ticks, 20);
    EXPECT_TRUE(ReadBytes(path) == ScriptedMovie(c.events, 20, dir)) << "the movies differ";
  }
}

// Stop ends a waiting session; the movie keeps every whole record.
TEST(WaitWhilePaused, StopEndsIt) {
  TempFolder dir;
  const std::string path = dir.File("window.mvi");
  WorkerSession session(Settings(path), 20, {{8, [](SessionControl& s) { s.Pause(); }}}, true);
  ASSERT_TRUE(session.BecomesWaiting());
  session.control.Stop();
  const SessionResult result = session.Finish();
  EXPECT_TRUE(result.Ok()) << result.Problem;
  EXPECT_TRUE(result.Stopped);
  EXPECT_EQ(result.Ticks, 10);
  const std::vector<uint8_t> movie = ReadBytes(path);
  EXPECT_EQ(result.Status, "9 frames, " + std::to_string((movie.size() - 16) >> 10) + " kbytes");
  EXPECT_TRUE(movie == ScriptedMovie("9 pause\n10 stop\n", 20, dir));
}

// Started paused, it waits before the first picture.
TEST(WaitWhilePaused, StartedPausedWaitsForTheFirstRecord) {
  TempFolder dir;
  const std::string path = dir.File("window.mvi");
  ConvertSettings settings = Settings(path);
  settings.Paused = true;
  WorkerSession session(settings, 8, {}, true);
  ASSERT_TRUE(session.BecomesWaiting());
  EXPECT_EQ(session.Grabs(), 0);
  session.control.Stop();
  const SessionResult result = session.Finish();
  EXPECT_TRUE(result.Stopped);
  EXPECT_EQ(result.Status, "0 frames, 0 kbytes");
  EXPECT_EQ(ReadBytes(path).size(), 16u);
}

// A Stop pressed before the session starts ends it before its first tick.
TEST(Session, StopBeforeTheStart) {
  TempFolder dir;
  MovingPictures input(8);
  SessionControl control;
  control.Stop();
  NoPresentation view;
  const SessionResult result = RunSession(Settings(dir.File("a.mvi")), input, control, view);
  EXPECT_TRUE(result.Stopped);
  EXPECT_EQ(input.grabs.load(), 0);
  EXPECT_EQ(ReadBytes(dir.File("a.mvi")).size(), 16u);
}

// The preview at every tick, the status at every 16th and at the end, and
// the progress after every tick, all on the session's own thread.
class ThreadNoting final : public Presentation {
 public:
  void DrawPreview(const EncoderState& s) override {
    ++previews;
    sameThread = sameThread && std::this_thread::get_id() == session;
    lastSize = {s.Params.W, s.Params.H};
  }
  void ShowStatus(const char* text) override {
    statuses.push_back(text);
    sameThread = sameThread && std::this_thread::get_id() == session;
  }
  std::thread::id session;
  bool sameThread = true;
  int previews = 0;
  std::pair<int, int> lastSize;
  std::vector<std::string> statuses;
};

TEST(Session, ReportsOnItsOwnThread) {
  TempFolder dir;
  const std::string path = dir.File("a.mvi");
  MovingPictures input(40);
  SessionControl control;
  ThreadNoting view;
  std::vector<SessionProgress> reports;
  bool progressOnSessionThread = true;
  SessionResult result;
  std::thread worker([&] {
    view.session = std::this_thread::get_id();
    result = RunSession(Settings(path), input, control, view, [&](const SessionProgress& p) {
      reports.push_back(p);
      progressOnSessionThread =
          progressOnSessionThread && std::this_thread::get_id() == view.session;
    });
  });
  worker.join();
  ASSERT_TRUE(result.Ok()) << result.Problem;
  EXPECT_TRUE(view.sameThread);
  EXPECT_TRUE(progressOnSessionThread);
  EXPECT_EQ(view.previews, 40);
  EXPECT_EQ(view.lastSize, std::make_pair(48, 40));
  const int32_t bytes = static_cast<int32_t>(ReadBytes(path).size()) - 16;
  const std::string status = "40 frames, " + std::to_string(bytes >> 10) + " kbytes";
  EXPECT_EQ(view.statuses.size(), 3u);  // ticks 16 and 32, and Stop
  EXPECT_EQ(view.statuses.back(), status);
  EXPECT_EQ(result.Status, status);
  ASSERT_EQ(reports.size(), 40u);
  for (size_t k = 0; k < reports.size(); ++k) {
    EXPECT_EQ(reports[k].Ticks, static_cast<int64_t>(k + 1));
    EXPECT_EQ(reports[k].ExpectedTicks, 40);
    EXPECT_EQ(reports[k].Frames, static_cast<int64_t>(k + 1));
  }
  EXPECT_EQ(reports.back().BytesWritten, bytes);
  EXPECT_EQ(FormatSessionStatus(reports.back()), "100%: " + status);
}

// An input with no picture, or one that cannot be opened, leaves no movie behind.
TEST(Session, NoPictureNoMovie) {
  TempFolder dir;
  const std::string path = dir.File("a.mvi");
  MovingPictures input(0);
  SessionControl control;
  NoPresentation view;
  const SessionResult result = RunSession(Settings(path), input, control, view);
  EXPECT_EQ(result.Fault, SessionFault::InputFailed);
  EXPECT_EQ(result.Problem, "holds no pictures");
  EXPECT_TRUE(result.Status.empty());
  EXPECT_FALSE(fs::exists(path));

  ConvertSettings settings = Settings(path);
  settings.Input = dir.File("empty.raw");
  settings.Raw = true;
  std::ofstream(settings.Input).close();
  const Result<std::unique_ptr<FrameInput>> raw = OpenFrameInput(settings);
  ASSERT_TRUE(raw) << raw.Error();
  const SessionResult empty = RunSession(settings, **raw, control, view);
  EXPECT_EQ(empty.Fault, SessionFault::InputFailed);
  EXPECT_EQ(empty.Problem, settings.Input + " holds no frames");
  EXPECT_FALSE(fs::exists(path));

  settings.Raw = false;
  settings.Input = dir.File("missing.mp4");
  const Result<std::unique_ptr<FrameInput>> missing = OpenFrameInput(settings);
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.Error().find("missing.mp4: cannot open"), std::string::npos) << missing.Error();
}

// Pictures whose Probe first runs before: the session probes after it has
// looked at the movie's name and before it opens it.
class ProbeFirstRuns final : public FrameInput {
 public:
  explicit ProbeFirstRuns(std::function<void()> before) : before_(std::move(before)) {}
  bool Probe() override {
    before_();
    return pictures_.Probe();
  }
  GrabResult Grab(const MovieParams& p, uint8_t* buffer) override {
    return pictures_.Grab(p, buffer);
  }
  std::string Problem() const override { return pictures_.Problem(); }

 private:
  std::function<void()> before_;
  MovingPictures pictures_{8};
};

// A pipe that takes the movie's name after the name was found fit, where
// there was none or where a file was, is refused once opened, as the name
// would have been; nothing is written into it, and it stays.
TEST(Session, RefusesAPipeSwappedInForTheMovieBeforeItIsOpened) {
  for (const bool fileAtFirst : {false, true}) {
    SCOPED_TRACE(fileAtFirst ? "a file at first" : "no file at first");
    TempFolder dir;
    const std::string path = dir.File("swapped.mvi");
    if (fileAtFirst) std::ofstream(path) << "an older movie";
    ProbeFirstRuns input([&] {
      fs::remove(path);
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    });
    ConvertSettings settings = Settings(path);
    settings.Overwrite = true;
    SessionControl control;
    NoPresentation view;
    const SessionResult result = RunSession(settings, input, control, view);
    EXPECT_EQ(result.Fault, SessionFault::OutputRefused);
    EXPECT_EQ(result.Problem, "cannot write the movie to " + path + ": it is a pipe, not a file");
    EXPECT_TRUE(result.Status.empty());
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
}

}  // namespace
}  // namespace brisklet
