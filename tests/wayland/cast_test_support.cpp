// SPDX-License-Identifier: GPL-3.0-or-later
#include "cast_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTest>
#include <functional>

#include "moviefile/movie_reader.h"
#include "pattern.h"
#include "shell/Frame.h"
#include "shell/x11_window.h"
#include "wayland_rig.h"

namespace brisklet::test {

bool PatternProgram::Start(std::string& problem) {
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
  TopLeft = place.topLeft();
  return placed;
}

PatternProgram::~PatternProgram() {
  Process.closeWriteChannel();  // it ends when its input does
  if (!Process.waitForFinished(5000)) {
    Process.kill();
    Process.waitForFinished(5000);
  }
}

void PatternProgram::Show(int k) {
  Process.write(QByteArray::number(k) + '\n');
  Process.waitForBytesWritten(2000);
}

bool PatternProgram::MoveTo(QPoint p) {
  Rig->Sway({"[app_id=\"brisklet-pattern\"]", "move", "absolute", "position", std::to_string(p.x()),
             std::to_string(p.y())});
  if (!QTest::qWaitFor([&] { return PlaceInSway().topLeft() == p; }, 5000)) return false;
  TopLeft = p;
  return true;
}

QRect PatternProgram::PlaceInSway() {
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

std::vector<uint8_t> Painted(int k, QPoint origin, int w, int h, QPoint windowAt) {
  // The window paints its picture for the place sway's rule gives it.
  const QPoint shift = kPatternPlace.topLeft() - windowAt;
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3);
  uint8_t* p = picture.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, p += 3) {
      const QRgb c = PatternAt(k, origin.x() + shift.x() + x, origin.y() + shift.y() + y);
      p[0] = static_cast<uint8_t>(qBlue(c));
      p[1] = static_cast<uint8_t>(qGreen(c));
      p[2] = static_cast<uint8_t>(qRed(c));
    }
  }
  return picture;
}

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

void ExpectWholeRecords(const QString& path, size_t atLeast) {
  MovieContents movie;
  const ReadResult read = ReadMovieFile(QFile::encodeName(path).toStdString(), movie);
  ASSERT_TRUE(read.ok()) << to_string(read.Error) << " at " << read.Offset;
  EXPECT_TRUE(ValidateMovie(movie).ok());
  ASSERT_GE(movie.Records.size(), atLeast);
  EXPECT_FALSE(movie.Records.back().Cut);
}

}  // namespace brisklet::test
