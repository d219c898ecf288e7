// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the main window during a conversion stops the conversion first:
// the worker ends, the movie is closed on a whole record, and only then does
// the program end. In a program of its own: the close ends the event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "moviefile/movie_reader.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/video_conversion.h"
#include "shell_test_support.h"
#include "tests/support/quiet_pipe_writer.h"

namespace brisklet::test {
namespace {

// Tells the worker when the window has begun to close.
class CloseWatch : public QObject {
 public:
  std::atomic<bool> Closing{false};

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) Closing = true;
    return false;
  }
};

TEST(ClosingTheMainWindow, StopsTheConversionFirstAndEndsTheProgram) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString movie = folder.filePath("closed.mvi");
  CloseWatch watch;
  Form1->installEventFilter(&watch);
  std::atomic<int64_t> ticks{0};
  // At tick 10 the window is closed; the worker waits until the close has
  // begun, so that it stops long before the end of the video.
  Form1->Conversion->AfterTick = [&](int64_t done) {
    ticks = done;
    if (done != 10) return;
    QMetaObject::invokeMethod(
        Form1, [] { Form1->close(); }, Qt::QueuedConnection);
    while (!watch.Closing) std::this_thread::yield();
  };
  Form1->FileDlgAnswer = [movie] { return movie; };
  AnswerPropForm({"96", "80", "50%", "Floyd-Steinberg"});
  QTimer::singleShot(0, Form1, [] {
    Form1->Conversion->ConvertVideoFile(QStringLiteral(BRISKLET_TEST_VIDEOS "/whole.ts"));
  });
  QTimer::singleShot(60000, qApp, [] { QApplication::exit(2); });  // never hangs the test
  const bool loopEnded = QApplication::exec() == 0;
  Form1->removeEventFilter(&watch);

  EXPECT_TRUE(loopEnded);
  EXPECT_FALSE(Form1->Conversion->Running());
  EXPECT_FALSE(FrameForm->isVisible());
  EXPECT_GE(ticks.load(), 10);
  EXPECT_LT(ticks.load(), 150);  // whole.ts gives 159 ticks
  // The movie is closed and whole: the header and whole records.
  MovieContents contents;
  ASSERT_TRUE(ReadMovieFile(QFile::encodeName(movie).toStdString(), contents).ok());
  EXPECT_TRUE(ValidateMovie(contents).ok());
  EXPECT_GE(contents.Records.size(), 5u);
  EXPECT_FALSE(contents.Records.back().Cut);
  EXPECT_TRUE(Form1->Info->text().endsWith(" kbytes"));
  EXPECT_FALSE(Form1->Info->text().contains('%'));  // the final count
}

// A pipe that nothing writes into keeps the worker waiting for a writer: the
// close must end the program anyway, without an error box. Should the window
// wait for the worker, a writer with nothing to say comes after 15 s, so
// that the test fails instead of hanging.
TEST(ClosingTheMainWindow, EndsTheProgramWhileTheVideoIsAPipeThatNothingWritesInto) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString pipe = MakePipe(folder.path(), "video-pipe");
  const QString movie = folder.filePath("never.mvi");
  Form1->FileDlgAnswer = [movie] { return movie; };
  AnswerPropForm({"96", "80", "50%", "Floyd-Steinberg"});
  auto box = ExpectMessageBox();
  QTimer::singleShot(0, Form1, [pipe] { Form1->Conversion->ConvertVideoFile(pipe); });
  QTimer::singleShot(500, Form1, [] {
    EXPECT_TRUE(Form1->Conversion->Running());
    Form1->close();
  });
  std::atomic<bool> ended{false}, released{false};
  std::thread writer([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!ended && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended) return;
    released = true;
    WriteNothingInto(pipe);
  });
  QTimer::singleShot(60000, qApp, [] { QApplication::exit(2); });  // never hangs the test
  const bool loopEnded = QApplication::exec() == 0;
  ended = true;
  writer.join();

  EXPECT_TRUE(loopEnded);
  EXPECT_FALSE(released) << "the close waited for the worker";
  EXPECT_FALSE(box->Seen) << box->Text.toStdString();
  EXPECT_FALSE(Form1->Conversion->Running());
  EXPECT_FALSE(QFileInfo::exists(movie));
}

// A program that opens the pipe and goes quiet, before the video's first
// bytes or within them, keeps the worker waiting in FFmpeg's read: the close
// must end the program all the same, the movie closed on its whole records.
// Should the window wait for the worker, the writer closes the pipe after
// 15 s, so that the test fails instead of hanging.
TEST(ClosingTheMainWindow, EndsTheProgramWhileThePipesWriterIsQuiet) {
  QFile video(QStringLiteral(BRISKLET_TEST_VIDEOS "/n25.ts"));  // 100 frames, 105 KiB
  ASSERT_TRUE(video.open(QIODevice::ReadOnly));
  const QByteArray whole = video.readAll();
  const struct {
    const char* Name;
    qsizetype Bytes;  // written before the writer goes quiet
  } cases[] = {{"nothing written", 0}, {"the first half written", whole.size() / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Form1->show();  // again after the case before closed it
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pipe = MakePipe(folder.path(), "video-pipe");
    const QString movie = folder.filePath("quiet.mvi");
    test::QuietPipeWriter writer(QFile::encodeName(pipe).toStdString(),
                                 std::vector<uint8_t>(whole.begin(), whole.begin() + c.Bytes));
    std::atomic<int64_t> ticks{0};
    Form1->Conversion->AfterTick = [&ticks](int64_t done) { ticks = done; };
    Form1->FileDlgAnswer = [movie] { return movie; };
    AnswerPropForm({"96", "80", "50%", "Floyd-Steinberg"});
    auto box = ExpectMessageBox();
    QTimer::singleShot(0, Form1, [pipe] { Form1->Conversion->ConvertVideoFile(pipe); });
    // Closed once everything is written, the half video's ticks converted, and
    // the worker has come to wait.
    QTimer closer;
    std::optional<std::chrono::steady_clock::time_point> ready;
    QObject::connect(&closer, &QTimer::timeout, Form1, [&] {
      if (!writer.Written() || (c.Bytes && ticks < 10)) return;
      const auto now = std::chrono::steady_clock::now();
      if (!ready) ready = now;
      if (now - *ready < std::chrono::milliseconds(300)) return;
      closer.stop();
      EXPECT_TRUE(Form1->Conversion->Running());
      Form1->close();
    });
    closer.start(100);
    std::atomic<bool> ended{false}, released{false};
    std::thread release([&] {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (!ended && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (ended) return;
      released = true;
      writer.Close();
    });
    QTimer guard;  // never hangs the test
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QApplication::exit(2); });
    guard.start(60000);
    const bool loopEnded = QApplication::exec() == 0;
    ended = true;
    release.join();
    closer.stop();
    Form1->Conversion->AfterTick = nullptr;

    EXPECT_TRUE(loopEnded);
    EXPECT_FALSE(released) << "the close waited for the worker";
    EXPECT_FALSE(box->Seen) << box->Text.toStdString();
    EXPECT_FALSE(Form1->Conversion->Running());
    if (!c.Bytes) {
      EXPECT_FALSE(QFileInfo::exists(movie));
    } else {
      MovieContents contents;
      ASSERT_TRUE(ReadMovieFile(QFile::encodeName(movie).toStdString(), contents).ok());
      EXPECT_TRUE(ValidateMovie(contents).ok());
      EXPECT_GE(contents.Records.size(), 5u);
      EXPECT_FALSE(contents.Records.back().Cut);
    }
  }
}

}  // namespace
}  // namespace brisklet::test
