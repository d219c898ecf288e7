// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop tests check a recording with, on any compositor: the
// program's screen-cast grab watched tick by tick, the pictures the native
// window painted, the user's steps while a movie records, and the movie.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/frame_source.h"
#include "capture/screencast_grab.h"
#include "shell_test_support.h"

namespace brisklet::test {

// The program's own screen-cast grab; before each grab the native window
// paints the tick's picture, and the grab waits until the cast shows it
// (the program itself never waits), so that every tick's picture is known.
class WatchedCast final : public FrameSource {
 public:
  // paint(k) makes the native window paint tick k's picture, whose marker
  // the cast shows at layout pixel marker.
  WatchedCast(std::function<void(int)> paint, QPoint marker, std::unique_ptr<ScreenCastGrab> inner);
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;

  std::string Missed;  // what the cast showed when a tick's picture never came
  std::unique_ptr<ScreenCastGrab> Inner;
  int Ticks = 0;
  std::vector<bool> Shown;  // whether the cast showed the tick's picture
  std::vector<std::vector<uint8_t>> Grabs;
  std::vector<QPoint> Origins;

 private:
  bool WaitUntilCastShows(int k);

  std::function<void(int)> Paint;
  QPoint Marker;
};

// Makes a WatchedCast of made, the grab the program made for this desktop,
// the frame source of the next New; null if made is no screen-cast grab.
WatchedCast* WatchTheCast(std::unique_ptr<FrameSource> made, std::function<void(int)> paint,
                          QPoint marker);

// The picture the native window, at layout pixel windowAt, painted at tick
// k, seen through a hole of w by h pixels at origin: blue, green, red, rows
// from the top.
std::vector<uint8_t> Painted(int k, QPoint origin, int w, int h, QPoint windowAt);

// The user's presses while a movie runs, each logged as brisklet-convert
// reads it.
TimedStep RecordStep(int atTick);
TimedStep PauseStep(int atTick);
TimedStep BrighterStep(int atTick);  // a page up on the brightness slider

// A movie at 96 by 80, 50%, Floyd-Steinberg, into MoviePath, with the hole
// at First from StartTick on, then at Moved from MoveTick on; the user's
// presses in Events, as brisklet-convert reads them.
struct MovedRecording {
  QString MoviePath;
  QPoint First, Moved;
  int StartTick = 0, MoveTick = -1;
  QStringList Events{};
};

// Records it through the real buttons: New, the hole placed at First (by
// placeHole), then Record, brighter, the hole moved to Moved, Pause, Record
// again, and Stop ten ticks later; the brightness goes back afterwards.
// Fails the test when a step's tick does not come.
void RecordWithAMove(WatchedCast& grab, MovedRecording& recording,
                     const std::function<void(QPoint)>& placeHole);

// Where two pictures of width w first differ, and how many pixels do; empty
// when they are the same.
std::string DescribeDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                               int w);

// The picture tick k of a grab should show (192 by 160, blue, green, red).
using ExpectedPicture = std::function<std::vector<uint8_t>(int k)>;

// Every grab from the start tick on is the picture expected of its tick
// at the hole's place, never the frame window, and at least 15 of them come
// from the moved place; the movie is what brisklet-convert (at convert)
// makes of those pictures and presses, with the ticks before the start as
// the program saw them.
void ExpectTheMovieOfThePictures(const WatchedCast& grab, const MovedRecording& recording,
                                 const ExpectedPicture& expected, const QString& folder,
                                 const QString& convert);

// With a movie running on the program's screen cast into path: Record,
// the native window painting a new picture every 20 ms (paint), and after
// 8 recorded ticks endCast, as when the user stops sharing the screen. The
// movie then stops with an error, keeps its whole records, and the next New
// asks for the screen again.
void ExpectTheCastsEndToStopTheMovie(const QString& path, const std::function<void(int)>& paint,
                                     const std::function<void()>& endCast);

// A whole movie: the header and whole records only, at least atLeast of them.
void ExpectWholeRecords(const QString& path, size_t atLeast);

}  // namespace brisklet::test
