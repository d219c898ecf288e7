// SPDX-License-Identifier: GPL-3.0-or-later
#include "cast_check.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstring>
#include <thread>

#include "moviefile/movie_reader.h"
#include "pattern.h"
#include "shell/Control.h"
#include "shell/Frame.h"

namespace brisklet::test {

// Checks recordings against pictures that are known for each tick. WatchTheCast wraps the
// program's grab in a WatchedCast, which paints a tick's picture, waits until the cast shows it,
// grabs, and keeps what it got. RecordWithAMove presses the buttons by that tick count, and
// ExpectTheMovieOfThePictures then compares the kept grabs with the expected pictures and has the
// converter make the movie again from them. ExpectTheCastsEndToStopTheMovie stands apart and
// checks what is left when the cast ends during a recording.
WatchedCast::WatchedCast(std::function<void(int)> paint, QPoint marker,
                         std::unique_ptr<ScreenCastGrab> inner)
    : Inner(std::move(inner)), Paint(std::move(paint)), Marker(marker) {}

// Shown, Grabs and Origins each gain one entry per call before Ticks goes up, so index k in each
// of them is tick k.
GrabResult WatchedCast::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  Paint(Ticks);
  Shown.push_back(WaitUntilCastShows(Ticks));
  const GrabResult result = Inner->Grab(params, captureBuffer);
  // Three bytes a pixel with no padding between rows: a grab of 192 by 160 is 92160 bytes.
  const size_t bytes =
      static_cast<size_t>(params.W * params.ZoomFactor) * params.H * params.ZoomFactor * 3;
  Grabs.emplace_back(captureBuffer, captureBuffer + bytes);
  // Read after the grab, so that it is the origin of this tick's picture.
  Origins.push_back(Inner->LastOrigin());
  ++Ticks;
  return result;
}

bool WatchedCast::WaitUntilCastShows(int k) {
  const QRgb want = MarkerColour(k);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  uint8_t bgr[3] = {};
  // Each round sleeps at least a millisecond, so the picture is painted again after 200 ms or
  // more, until five seconds have passed.
  for (int waited = 1; std::chrono::steady_clock::now() < deadline; ++waited) {
    if (Inner->NewestPixel(Marker, bgr) && bgr[0] == qBlue(want) && bgr[1] == qGreen(want) &&
        bgr[2] == qRed(want)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wlroots portal can miss a change that comes while it is between
    // two frames, and then sends none until the screen changes again (and a
    // frame may be lost on any desktop): the same picture painted once more
    // is such a change.
    if (waited % 200 == 0) Paint(k);
  }
  if (!Missed.empty()) return false;  // the first miss says the most
  Missed = QString("tick %1: the marker at %2,%3 showed %4,%5,%6")
               .arg(k)
               .arg(Marker.x())
               .arg(Marker.y())
               .arg(bgr[2])
               .arg(bgr[1])
               .arg(bgr[0])
               .toStdString();
  return false;
}

WatchedCast* WatchTheCast(std::unique_ptr<FrameSource> made, std::function<void(int)> paint,
                          QPoint marker) {
  // Until release() both pointers hold the same object. If the cast fails, made alone still owns
  // the source and frees it on return; if it works, made must let go or the object would be
  // deleted twice.
  std::unique_ptr<ScreenCastGrab> cast(dynamic_cast<ScreenCastGrab*>(made.get()));
  if (!cast) return nullptr;
  made.release();  // now cast's
  auto watched = std::make_unique<WatchedCast>(std::move(paint), marker, std::move(cast));
  // Taken before the move, which leaves watched empty. The caller gets a pointer that owns
  // nothing.
  WatchedCast* grab = watched.get();
  Form1->SetFrameSource(std::move(watched));
  return grab;
}

std::vector<uint8_t> Painted(int k, QPoint origin, int w, int h, QPoint windowAt) {
  // The window paints its picture for kPatternPlace, wherever it is.
  const QPoint shift = kPatternPlace.topLeft() - windowAt;
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3);
  uint8_t* p = picture.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, p += 3) {
      // With the window 10 pixels right of kPatternPlace, shift.x() is -10, so layout pixel 110
      // shows what the pattern has at 100.
      const QRgb c = PatternAt(k, origin.x() + shift.x() + x, origin.y() + shift.y() + y);
      p[0] = static_cast<uint8_t>(qBlue(c));
      p[1] = static_cast<uint8_t>(qGreen(c));
      p[2] = static_cast<uint8_t>(qRed(c));
    }
  }
  return picture;
}

TimedStep RecordStep(int atTick) {
  return {atTick, [] {
            Click(Form1->RecBtn);
            return QString("record");
          }};
}

TimedStep PauseStep(int atTick) {
  return {atTick, [] {
            Click(Form1->PauseBtn);
            return QString("pause");
          }};
}

TimedStep BrighterStep(int atTick) {
  return {atTick, [] {
            Form1->Bright->triggerAction(QSlider::SliderPageStepAdd);
            // Read after the slider has moved, so the event holds the new brightness.
            return QString("bright %1").arg(Form1->Bright->value());
          }};
}

// The frame window must be exposed before the hole can be placed, and the steps count from the
// tick reached after that, however long the placing took.
void RecordWithAMove(WatchedCast& grab, MovedRecording& recording,
                     const std::function<void(QPoint)>& placeHole) {
  ClickNewAndWait(recording.MoviePath, {"96", "80", "50%", "Floyd-Steinberg"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  ASSERT_NO_FATAL_FAILURE(placeHole(recording.First));
  const int start = recording.StartTick = grab.Ticks;
  const std::vector<TimedStep> steps = {
      RecordStep(start + 3),
      BrighterStep(start + 9),
      // Moved while recording: the next tick grabs from the new place.
      {start + 14,
       [&] {
         // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
         EXPECT_NO_FATAL_FAILURE(placeHole(recording.Moved));
         // Ticks is the index of the next grab, and is read after the move because ticks may pass
         // while placeHole waits.
         recording.MoveTick = grab.Ticks;
         return QString();
       }},
      PauseStep(start + 22),
      RecordStep(start + 26)};
  ASSERT_NO_FATAL_FAILURE(RunSteps(
      steps, [&] { return grab.Ticks; }, 30000, recording.Events))
      << grab.Missed;
  ASSERT_TRUE(QTest::qWaitFor([&] { return grab.Ticks >= start + 36; }, 30000));
  Click(Form1->StopBtn);
  // Set after Stop, so that the change is no part of the recording.
  Form1->Bright->setValue(512);
}

std::string DescribeDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                               int w) {
  // The loop below indexes want by got's size, so the sizes must agree first.
  if (got.size() != want.size()) return "; the sizes differ";
  // got.size() stands for "none found yet", as no pixel can start there.
  size_t first = got.size(), count = 0;
  for (size_t i = 0; i < got.size(); i += 3) {
    if (std::memcmp(&got[i], &want[i], 3) != 0) {
      if (first == got.size()) first = i;
      ++count;
    }
  }
  if (count == 0) return {};
  // With w at 192, a first difference at byte 579 is pixel 193, which is column 1 of row 1.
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

void ExpectTheMovieOfThePictures(const WatchedCast& grab, const MovedRecording& recording,
                                 const ExpectedPicture& expected, const QString& folder,
                                 const QString& convert) {
  constexpr int kWidth = 192;
  const QString rawPath = folder + "/painted.raw";
  QFile raw(rawPath);
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  int afterMove = 0;
  for (int k = 0; k < grab.Ticks; ++k) {
    SCOPED_TRACE(k);
    const QPoint origin = grab.Origins[k];
    // Before the hole had its place it may have shown other windows: those
    // ticks go in as the program saw them.
    const std::vector<uint8_t> painted = k < recording.StartTick ? grab.Grabs[k] : expected(k);
    // Every tick from 0 is written, those before the start and during the pause too, so the k-th
    // picture in the file is tick k.
    raw.write(reinterpret_cast<const char*>(painted.data()), static_cast<qint64>(painted.size()));
    if (k < recording.StartTick) continue;
    ASSERT_TRUE(grab.Shown[k]) << "the cast never showed the picture of this tick; " << grab.Missed;
    // Even while the hole moves, a grab may come only from the old place or the new one.
    EXPECT_TRUE(origin == recording.First || origin == recording.Moved)
        << origin.x() << "," << origin.y();
    if (origin == recording.Moved) ++afterMove;
    EXPECT_TRUE(grab.Grabs[k] == painted) << "hole at " << origin.x() << "," << origin.y()
                                          << DescribeDifference(grab.Grabs[k], painted, kWidth);
  }
  // QFile buffers what is written, so the file is closed before the converter reads it.
  raw.close();
  // The move is asked for at start + 14 and the run lasts to start + 36 or later, some 22 ticks;
  // 15 leaves room for a slow move.
  EXPECT_GE(afterMove, 15);
  EXPECT_EQ(grab.Origins.back(), recording.Moved);
  ExpectConvertMakesTheSameMovie(convert, folder, recording.Events, rawPath, recording.MoviePath);
}

void ExpectTheCastsEndToStopTheMovie(const QString& path, const std::function<void(int)>& paint,
                                     const std::function<void()>& endCast) {
  ASSERT_TRUE(Form1->MovieRunning());
  ASSERT_TRUE(dynamic_cast<ScreenCastGrab*>(Form1->FrameSourceInUse()));
  Click(Form1->RecBtn);
  // The picture keeps changing while the movie records.
  int k = 0;
  // The timer fires only while events are processed, as in the waits below, and stops when it goes
  // out of scope.
  QTimer painter;
  QObject::connect(&painter, &QTimer::timeout, [&] { paint(++k); });
  painter.start(20);
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->State().RecordedTickCount >= 8; }, 20000));

  // Set up before endCast, so that a box which opens at once is seen too.
  auto box = ExpectMessageBox();
  endCast();
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
  ExpectErrorLeftIdle(*box, "Cannot capture the screen");
  EXPECT_EQ(Form1->FrameSourceInUse(), nullptr);
  ExpectWholeRecords(path, 4);
}

void ExpectWholeRecords(const QString& path, size_t atLeast) {
  MovieContents movie;
  const ReadResult read = ReadMovieFile(QFile::encodeName(path).toStdString(), movie);
  ASSERT_TRUE(read.ok()) << to_string(read.Error) << " at " << read.Offset;
  EXPECT_TRUE(ValidateMovie(movie).ok());
  // ASSERT, because back() below needs a record to look at.
  ASSERT_GE(movie.Records.size(), atLeast);
  EXPECT_FALSE(movie.Records.back().Cut);
}

}  // namespace brisklet::test
