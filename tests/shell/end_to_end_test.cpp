// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on a real X server: a window of our own paints a
// picture that changes at every tick, the frame window's hole lies over it,
// and the program records it. The grab must read that window (not the frame
// window) at the hole's place, follow the frame window when it is dragged,
// and the movie must be what brisklet-convert makes of the same pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <vector>

#include "capture/frame_source.h"
#include "capture/x11_screen_grab.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

// The picture at screen pixel (x, y) (the X server's own pixels) at tick k:
// a fixed colour field, different at nearly every pixel, with a block that
// moves from tick to tick.
QRgb PatternAt(int k, int x, int y) {
  const int bx = 330 + (k * 7) % 150, by = 230 + (k * 5) % 90;
  if (x >= bx && x < bx + 36 && y >= by && y < by + 28) {
    return qRgb((k * 37) & 255, 255 - ((k * 11) & 255), (k * 3) & 255);
  }
  return qRgb((y * 7 + x) & 255, (x ^ y) & 255, (x * 5 + y * 3) & 255);
}

// The window under the hole: paints the picture of the tick it is told.
class PatternWindow : public QWidget {
 public:
  PatternWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void ShowTick(int k) {
    Tick = k;
    repaint();
  }
  // The window's top-left pixel on the screen, in the X server's pixels.
  QPoint NativeOrigin() const { return mapToGlobal(QPoint(0, 0)) * devicePixelRatioF(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    QImage picture(size() * ratio, QImage::Format_RGB32);
    const QPoint origin = NativeOrigin();
    for (int v = 0; v < picture.height(); ++v) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(v));
      for (int u = 0; u < picture.width(); ++u)
        line[u] = PatternAt(Tick, origin.x() + u, origin.y() + v);
    }
    picture.setDevicePixelRatio(ratio);  // one picture pixel a screen pixel
    QPainter(this).drawImage(0, 0, picture);
  }

 private:
  int Tick = 0;
};

// The program's own grab, with the picture painted before and the grab kept after.
class WatchedGrab final : public FrameSource {
 public:
  WatchedGrab(PatternWindow& pattern, const QString& rawPath)
      : Pattern(pattern), Inner(MadeFrameSource()), Raw(rawPath) {
    Raw.open(QIODevice::WriteOnly);
  }
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override {
    Pattern.ShowTick(Ticks);
    const GrabResult result = Inner->Grab(params, captureBuffer);
    const size_t bytes =
        static_cast<size_t>(params.W * params.ZoomFactor) * params.H * params.ZoomFactor * 3;
    Raw.write(reinterpret_cast<const char*>(captureBuffer), static_cast<qint64>(bytes));
    Grabs.emplace_back(captureBuffer, captureBuffer + bytes);
    auto* x11 = dynamic_cast<X11ScreenGrab*>(Inner.get());
    Origins.push_back(x11 ? x11->LastOrigin() : QPoint(-1, -1));
    LogicalOrigins.push_back(FrameForm->CaptureOrigin());
    ++Ticks;
    return result;
  }
  bool IsX11() const { return dynamic_cast<X11ScreenGrab*>(Inner.get()) != nullptr; }
  void Close() { Raw.close(); }

  PatternWindow& Pattern;
  std::unique_ptr<FrameSource> Inner;
  QFile Raw;
  int Ticks = 0;
  std::vector<std::vector<uint8_t>> Grabs;
  std::vector<QPoint> Origins, LogicalOrigins;
};

// Differences between a grab and the picture expected at origin, as "x,y" of the first.
int Mismatches(const std::vector<uint8_t>& grab, int k, QPoint origin, int w, int h,
               QString& first) {
  int bad = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb want = PatternAt(k, origin.x() + x, origin.y() + y);
      const uint8_t* p = grab.data() + (y * w + x) * 3;
      if (p[0] != qBlue(want) || p[1] != qGreen(want) || p[2] != qRed(want)) {
        if (bad++ == 0) first = QString("%1,%2").arg(x).arg(y);
      }
    }
  }
  return bad;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    Ratio = Form1->devicePixelRatioF();
    // Placed in screen pixels, so that the pictures are the same on a scaled desktop.
    Pattern.setGeometry(QRect(QPoint(300, 200) / Ratio, QSize(640, 440) / Ratio));
    Pattern.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Pattern));
  }
  void TearDown() override {
    StopIfRunning();
    Pattern.hide();
  }

  // Runs the timer until the grab has seen tick n.
  void RunUntil(WatchedGrab& grab, int n) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return grab.Ticks >= n; }, 20000));
  }
  // Moves the frame window so that its hole's top-left lies at the screen pixel p.
  void PlaceHole(QPoint p) {
    const QPoint shift = p / Ratio - FrameForm->CaptureOrigin();
    const QPoint target = FrameForm->pos() + shift;
    FrameForm->move(target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameForm->CaptureOrigin() == p / Ratio; }, 5000));
  }

  QTemporaryDir Folder;
  PatternWindow Pattern;
  qreal Ratio = 1;
};

TEST_F(EndToEndTest, RecordsThePixelsUnderTheHoleAndFollowsADrag) {
  const QString moviePath = Folder.filePath("recorded.mvi");
  const QString rawPath = Folder.filePath("grabbed.raw");
  auto watched = std::make_unique<WatchedGrab>(Pattern, rawPath);
  WatchedGrab& grab = *watched;
  ASSERT_TRUE(grab.IsX11());
  Form1->SetFrameSource(std::move(watched));

  ClickNew(moviePath, {"96", "80", "50%", "Floyd-Steinberg"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  PlaceHole({400, 260});
  const int startTick = grab.Ticks;  // ticks before the frame window got its place

  // What the user does, at which tick; logged as brisklet-convert reads it.
  QStringList events;
  QPoint dragged;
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
      {startTick + 13,
       [] {
         Form1->Cth->triggerAction(QSlider::SliderPageStepAdd);
         Form1->Cth->triggerAction(QSlider::SliderPageStepAdd);
         return QString("cth %1").arg(Form1->Cth->value());
       }},
      {startTick + 18,
       [&] {
         // Dragged while recording: the next tick grabs from the new place.
         dragged = QPoint(436, 290);
         PlaceHole(dragged);
         return QString();
       }},
      {startTick + 24,
       [] {
         Click(Form1->PauseBtn);
         return QString("pause");
       }},
      {startTick + 29,
       [] {
         Click(Form1->RecBtn);
         return QString("record");
       }},
      {startTick + 33,
       [] {
         Form1->Contr->triggerAction(QSlider::SliderPageStepSub);
         return QString("contr %1").arg(Form1->Contr->value());
       }},
  };
  ASSERT_NO_FATAL_FAILURE(RunSteps(
      steps, [&] { return grab.Ticks; }, 20000, events));
  RunUntil(grab, startTick + 45);
  Click(Form1->StopBtn);
  grab.Close();
  Form1->Bright->setValue(512);
  Form1->Contr->setValue(512);
  Form1->Cth->setValue(0);

  // Every grab is the picture of its tick at the hole's place: the window
  // below, never the frame window.
  const int w = 192, h = 160;
  int afterDrag = 0;
  for (int k = startTick; k < grab.Ticks; ++k) {
    SCOPED_TRACE(k);
    const QPoint origin = grab.Origins[k];
    EXPECT_EQ(origin, grab.LogicalOrigins[k] * Ratio);  // CaptureOrigin, read afresh
    EXPECT_TRUE(origin == QPoint(400, 260) || origin == dragged) << origin.x() << "," << origin.y();
    if (origin == dragged) ++afterDrag;
    QString first;
    EXPECT_EQ(Mismatches(grab.Grabs[k], k, origin, w, h, first), 0)
        << "first at " << first.toStdString();
  }
  EXPECT_GE(afterDrag, 20);
  EXPECT_EQ(grab.Origins.back(), dragged);

  // The movie is what brisklet-convert makes of the same pixels and presses.
  const QString convert = QStringLiteral(BRISKLET_CONVERT);
  if (convert.isEmpty()) GTEST_SKIP() << "brisklet-convert is not built";
  ExpectConvertMakesTheSameMovie(convert, Folder.path(), events, rawPath, moviePath);
}

TEST_F(EndToEndTest, GrabReadsBlackBeyondTheScreenEdge) {
  auto watched = std::make_unique<WatchedGrab>(Pattern, Folder.filePath("edge.raw"));
  WatchedGrab& grab = *watched;
  Form1->SetFrameSource(std::move(watched));
  ClickNew(Folder.filePath("edge.mvi"), {"40", "40", "100%", "None"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  // Half the hole off the left edge of the screen.
  FrameForm->move(FrameForm->pos() - QPoint(FrameForm->CaptureOrigin().x() + 20, 0));
  const int from = grab.Ticks + 2;
  RunUntil(grab, from + 1);
  Click(Form1->StopBtn);
  const std::vector<uint8_t>& g = grab.Grabs[from];
  const QPoint origin = grab.Origins[from];
  ASSERT_LT(origin.x(), 0);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint8_t* p = g.data() + (y * 40 + x) * 3;
      if (origin.x() + x < 0) {
        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace brisklet::test
