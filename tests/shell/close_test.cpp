// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the main window during a movie stops the movie before the program
// ends. In a program of its own: the close ends the application's event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "encoder/encoder.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

TEST(ClosingTheMainWindow, StopsTheMovieFirstAndEndsTheProgram) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto source = std::make_unique<MovingPictureSource>();
  MovingPictureSource* grabs = source.get();
  Form1->SetFrameSource(std::move(source));
  const QString path = folder.filePath("closed.mvi");
  ClickNew(path, {"96", "80", "50%", "Floyd-Steinberg"});
  Click(Form1->RecBtn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return grabs->Grabs >= 7; }, 10000));

  // Closed from inside the event loop, the way the close box does it.
  bool loopEnded = false;
  QTimer::singleShot(0, Form1, [] { Form1->close(); });
  QTimer::singleShot(15000, qApp, [] { QApplication::exit(2); });  // never hangs the test
  loopEnded = QApplication::exec() == 0;

  EXPECT_TRUE(loopEnded);
  EXPECT_FALSE(Form1->Timer1->isActive());
  EXPECT_FALSE(FrameForm->isVisible());
  EXPECT_EQ(Form1->State().Writer.Handle, -1);  // the file was closed
  EXPECT_FALSE(Form1->State().RecordRequested);
  char status[kStatusTextSize];
  FormatStatusText(Form1->State(), status);
  EXPECT_EQ(Form1->Info->text(), status);
  // Stop cuts an unfinished record: the file is the header and whole records.
  const qint64 size = QFileInfo(path).size();
  EXPECT_EQ(size, 16 + Form1->State().Writer.BytesWritten);
  EXPECT_EQ((size - 16) % (4 + 4 * 960), 0);
}

}  // namespace
}  // namespace brisklet::test
