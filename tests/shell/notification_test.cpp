// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a conversion, told to the desktop: a fake notification server
// on the test's own session bus receives what the window sends while the
// user is busy in another window, and nothing while the window is active.
// During the conversion the title shows the share done.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <atomic>

#include "moviefile/movie_format.h"
#include "moviefile/movie_reader.h"
#include "shell/Control.h"
#include "shell/conversion_feedback.h"
#include "shell/video_conversion.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

// The play time of the movie at path, read from its records, to hold the
// notification's length to the file; -1 if it cannot be read.
int64_t MoviePlayMilliseconds(const std::string& path) {
  MovieStream stream;
  if (!OpenMovieStream(stream, path).ok()) return -1;
  FrameRecordView record;
  bool more = true;
  while (more) {
    if (!NextMovieRecord(stream, record, more).ok()) break;  // the whole records before count
  }
  return stream.Records * RecordMilliseconds(stream.Header.FrameDelayCode);
}

constexpr char kCaption[] = "Brisklet Converter for SL45i";

// Takes org.freedesktop.Notifications on a connection of its own and keeps
// every Notify call it gets.
class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  FakeNotificationServer()
      : Bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications")) {
    Bus.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots);
    Registered = Bus.registerService("org.freedesktop.Notifications");
  }
  ~FakeNotificationServer() override {
    Bus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("fake-notifications");
  }

  struct Seen {
    QString App, Icon, Summary, Body;
    QVariantMap Hints;
  };
  std::vector<Seen> Notifications;
  bool Registered = false;

 public slots:
  uint Notify(const QString& app, uint /*replaces*/, const QString& icon, const QString& summary,
              const QString& body, const QStringList& /*actions*/, const QVariantMap& hints,
              int /*timeout*/) {
    Notifications.push_back({app, icon, summary, body, hints});
    return uint(Notifications.size());
  }
  QStringList GetCapabilities() { return {"body"}; }

 private:
  QDBusConnection Bus;
};

QString Video(const char* name) { return QStringLiteral(BRISKLET_TEST_VIDEOS "/") + name; }

class NotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    ASSERT_TRUE(Folder.isValid());
    Elsewhere.setWindowTitle("another program");
    Elsewhere.resize(200, 100);
  }
  void TearDown() override {
    StopIfRunning();
    Elsewhere.hide();
  }

  // Converts video into name in the window; once the conversion runs, the
  // user turns to another window when away is set.
  void Convert(const char* video, const QString& name, bool away) {
    Form1->Conversion->VideoDlgAnswer = [video] { return Video(video); };
    Form1->FileDlgAnswer = [this, name] { return Folder.filePath(name); };
    AnswerPropForm({"64", "48", "50%", "Ordered"});
    // The conversion waits at its second tick until the user looks where the case says.
    std::atomic<bool> turned{false};
    Form1->Conversion->AfterTick = [&turned](int64_t ticks) {
      for (int i = 0; ticks == 2 && !turned && i < 2000; ++i) QThread::msleep(5);
    };
    Form1->activateWindow();
    Form1->Conversion->ConvertAct->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->Conversion->Running(); }, 20000));
    QWidget* looked = &Elsewhere;
    if (away) {
      Elsewhere.show();
    } else {
      looked = Form1;
    }
    looked->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(looked));
    turned = true;
    ASSERT_TRUE(QTest::qWaitFor([] { return !Form1->Conversion->Running(); }, 60000));
    Form1->Conversion->AfterTick = nullptr;
    QTest::qWait(300);  // the server's connection takes the call
  }

  QTemporaryDir Folder;
  QWidget Elsewhere;
};

TEST_F(NotificationTest, AConversionEndedWhileAwaySaysWhichMovieAndHowLong) {
  FakeNotificationServer server;
  ASSERT_TRUE(server.Registered);
  Convert("n60.mp4", "made.mvi", true);
  ASSERT_EQ(server.Notifications.size(), 1u);
  const FakeNotificationServer::Seen& seen = server.Notifications[0];
  EXPECT_EQ(seen.Summary, "Movie made");
  const int64_t playMs = MoviePlayMilliseconds(Folder.filePath("made.mvi").toStdString());
  ASSERT_GT(playMs, 0);
  EXPECT_EQ(seen.Body, QStringLiteral("made.mvi, %1 s").arg((playMs + 500) / 1000));
  EXPECT_EQ(seen.Icon, "brisklet");
  EXPECT_EQ(seen.Hints.value("desktop-entry").toString(), "brisklet");
  EXPECT_EQ(Form1->windowTitle(), kCaption);
}

TEST_F(NotificationTest, NothingIsSentWhileTheWindowIsActive) {
  FakeNotificationServer server;
  Convert("n30.mp4", "seen.mvi", false);
  EXPECT_TRUE(QFileInfo::exists(Folder.filePath("seen.mvi")));
  EXPECT_TRUE(server.Notifications.empty());
}

// The notes come through a pipe, written once the user has turned to
// another window: a file of notes fails at once, maybe before the turn.
TEST_F(NotificationTest, AFailedConversionSaysSo) {
  FakeNotificationServer server;
  const QString notAVideo = Folder.filePath("notes.mp4");
  ASSERT_EQ(::mkfifo(QFile::encodeName(notAVideo).constData(), 0600), 0);
  const auto box = ExpectMessageBox();
  Form1->Conversion->VideoDlgAnswer = [notAVideo] { return notAVideo; };
  Form1->FileDlgAnswer = [this] { return Folder.filePath("notes.mvi"); };
  AnswerPropForm({});
  Form1->Conversion->ConvertAct->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->Conversion->Running(); }, 20000));
  Elsewhere.show();
  Elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Elsewhere));
  QFile pipe(notAVideo);
  ASSERT_TRUE(pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  pipe.write("these are notes, not a video\n");
  pipe.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.Notifications.empty(); }, 10000));
  QTest::qWait(300);  // a second one would be a fault too
  ASSERT_EQ(server.Notifications.size(), 1u);
  EXPECT_EQ(server.Notifications[0].Summary, "Movie not made");
  EXPECT_TRUE(server.Notifications[0].Body.startsWith("notes.mvi: "))
      << server.Notifications[0].Body.toStdString();
  EXPECT_EQ(server.Notifications[0].Hints.value("urgency").toInt(), 2);
}

// Without a server the end is as quiet as before: no box, no wait.
TEST_F(NotificationTest, WithoutAServerNothingHappens) {
  ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
      "org.freedesktop.Notifications"));
  Convert("n30.mp4", "quiet.mvi", true);
  EXPECT_TRUE(QFileInfo::exists(Folder.filePath("quiet.mvi")));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(NotificationTest, TheTitleShowsTheShareDone) {
  QStringList titles;
  Form1->Conversion->VideoDlgAnswer = [] { return Video("n60.mp4"); };
  Form1->FileDlgAnswer = [this] { return Folder.filePath("share.mvi"); };
  AnswerPropForm({});
  QObject watcher;
  QTimer sample;
  QObject::connect(&sample, &QTimer::timeout, &watcher, [&titles] {
    if (titles.isEmpty() || titles.last() != Form1->windowTitle()) titles << Form1->windowTitle();
  });
  // Slowed down so that the window shows several shares.
  Form1->Conversion->AfterTick = [](int64_t) { QThread::msleep(3); };
  sample.start(5);
  Form1->Conversion->ConvertAct->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->Conversion->Running(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([] { return !Form1->Conversion->Running(); }, 60000));
  Form1->Conversion->AfterTick = nullptr;
  sample.stop();
  const QRegularExpression share(QStringLiteral("^(\\d+)% - %1$").arg(kCaption));
  int shares = 0, last = -1;
  for (const QString& title : titles) {
    const QRegularExpressionMatch m = share.match(title);
    if (!m.hasMatch()) continue;
    ++shares;
    EXPECT_GE(m.captured(1).toInt(), last);
    last = m.captured(1).toInt();
  }
  EXPECT_GE(shares, 2) << titles.join(" | ").toStdString();
  EXPECT_EQ(Form1->windowTitle(), kCaption);
}

}  // namespace
}  // namespace brisklet::test

#include "notification_test.moc"
