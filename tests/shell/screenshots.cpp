// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the README's pictures: the main window while recording, the
// properties dialog, the frame window over a picture, the help window and the
// main window converting a video file. Runs its own Xvfb with openbox for the
// window decorations; the video is made of the painted scene with ffmpeg.
// Usage: brisklet_screenshots DIR [SUFFIX]
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <future>
#include <thread>

#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/Prop.h"
#include "shell/startup.h"
#include "shell/video_conversion.h"
#include "xvfb_server.h"

namespace {

// A stand-in for a video player's picture: sky, sun, hills and a house.
class SceneWindow : public QWidget {
 public:
  SceneWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}
  int Tick = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(60, 110, 200));
    sky.setColorAt(0.6, QColor(190, 215, 240));
    p.fillRect(rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 235, 120));
    p.drawEllipse(QPointF(width() * 0.72, height() * 0.25), 34, 34);
    QPainterPath far;
    far.moveTo(0, height() * 0.62);
    far.cubicTo(width() * 0.3, height() * 0.40, width() * 0.55, height() * 0.75, width(),
                height() * 0.50);
    far.lineTo(width(), height());
    far.lineTo(0, height());
    p.setBrush(QColor(70, 130, 70));
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(0, height() * 0.85);
    near.cubicTo(width() * 0.4, height() * 0.68, width() * 0.7, height() * 0.95, width(),
                 height() * 0.78);
    near.lineTo(width(), height());
    near.lineTo(0, height());
    p.setBrush(QColor(40, 90, 40));
    p.drawPath(near);
    const QRectF house(width() * 0.28, height() * 0.52, 70, 50);
    p.setBrush(QColor(230, 220, 200));
    p.drawRect(house);
    p.setBrush(QColor(160, 50, 40));
    p.drawPolygon(QPolygonF({house.topLeft() + QPointF(-8, 0), house.topRight() + QPointF(8, 0),
                             QPointF(house.center().x(), house.top() - 34)}));
    p.setBrush(QColor(70, 50, 40));
    p.drawRect(QRectF(house.left() + 28, house.top() + 22, 14, 28));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(60 + Tick * 2 % 300, height() * 0.18), 30, 12);
    p.drawEllipse(QPointF(85 + Tick * 2 % 300, height() * 0.16), 22, 14);
  }
};

bool Save(const QRect& area, const QString& path) {
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                    area.width(), area.height());
  const bool ok = shot.save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

void Settle(int ms) { QTest::qWait(ms); }

// Eight seconds of the scene with its clouds moving, as a video file.
bool MakeSceneVideo(SceneWindow& scene, const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                          "bgra", "-s", QString("%1x%2").arg(scene.width()).arg(scene.height()),
                          "-r", "25", "-i", "-", "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
  if (!ffmpeg.waitForStarted()) return false;
  for (int frame = 0; frame < 200; ++frame) {
    scene.Tick = frame;
    const QImage picture = scene.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ffmpeg.write(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
    ffmpeg.waitForBytesWritten(-1);
  }
  ffmpeg.closeWriteChannel();
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const QString folder = argc > 1 ? argv[1] : "docs";
  // After each picture's name: "-de" for the German windows (run with a German locale).
  const QString suffix = argc > 2 ? argv[2] : "";
  std::string problem;
  auto server = brisklet::test::XvfbServer::Start(1024, 768, problem);
  if (!server || !server->StartWindowManager(problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  unsetenv("QT_QPA_PLATFORM");
  problem = brisklet::PrepareWindowSystem();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  QApplication application(argc, argv);
  // The windows as a first start shows them, whatever this user chose before.
  QTemporaryDir settingsFolder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
  brisklet::InitialiseApplication();
  // The desktop behind the windows.
  QWidget desktop(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
  desktop.setGeometry(0, 0, 1024, 768);
  desktop.setStyleSheet("background: #5a6a7a;");
  desktop.show();
  brisklet::CreateForms();
  Form1->show();
  SceneWindow scene;
  scene.setGeometry(420, 140, 420, 300);
  scene.show();
  Settle(500);
  Form1->move(60, 150);
  Settle(200);

  bool ok = true;
  // The properties dialog, as New shows it.
  QTimer::singleShot(400, PropForm, [&] {
    PropForm->W->setCurrentText("96");
    PropForm->H->setCurrentText("80");
    PropForm->Z->setCurrentText("50%");
    QTimer::singleShot(300, PropForm, [&] {
      ok &= Save(PropForm->frameGeometry(), folder + "/screenshot-properties" + suffix + ".png");
      PropForm->Button1->click();
    });
  });
  Form1->FileDlgAnswer = [] { return QDir::temp().filePath("brisklet-screenshot.mvi"); };
  Form1->NewBtnClick();
  FrameForm->move(560, 190);
  Settle(300);
  Form1->RecBtnClick();
  QTimer sceneTimer;
  QObject::connect(&sceneTimer, &QTimer::timeout, &scene, [&] {
    ++scene.Tick;
    scene.update();
  });
  sceneTimer.start(63);
  Settle(2500);

  ok &= Save(Form1->frameGeometry(), folder + "/screenshot-main" + suffix + ".png");
  const QRect around =
      scene.frameGeometry().united(FrameForm->frameGeometry()).adjusted(-12, -12, 12, 12);
  ok &= Save(around, folder + "/screenshot-frame" + suffix + ".png");
  Form1->StopBtnClick();

  Form1->SpeedButton1Click();
  Settle(400);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "HelpForm" && w->isVisible()) {
      w->move(120, 120);
      Settle(300);
      ok &= Save(w->frameGeometry(), folder + "/screenshot-help" + suffix + ".png");
      w->close();
    }
  }

  // A video file converted in the window, caught half way.
  const QString video = QDir::temp().filePath("brisklet-screenshot.mp4");
  if (MakeSceneVideo(scene, video)) {
    Form1->Conversion->AfterTick = [&](int64_t ticks) {
      // Slowed down, so that the preview and the counts have moved on.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (ticks != 80) return;
      std::promise<void> shot;
      QMetaObject::invokeMethod(
          Form1,
          [&] {
            ok &= Save(Form1->frameGeometry(), folder + "/screenshot-convert" + suffix + ".png");
            shot.set_value();
          },
          Qt::QueuedConnection);
      shot.get_future().wait();
    };
    QTimer::singleShot(300, PropForm, [] { PropForm->Button1->click(); });
    Form1->Conversion->ConvertVideoFile(video);
    ok &= QTest::qWaitFor([] { return !Form1->Conversion->Running(); }, 60000);
  } else {
    std::printf("could not make %s with ffmpeg\n", qPrintable(video));
    ok = false;
  }
  QFile::remove(video);
  QFile::remove(QDir::temp().filePath("brisklet-screenshot.mvi"));
  brisklet::DestroyForms();
  return ok ? 0 : 1;
}
