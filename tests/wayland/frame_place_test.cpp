// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window on sway keeps the place that sway moved it to, from one
// movie to the next. sway places a mapped X11 window only through its own
// commands; the program asks for the kept place when it maps the window.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <string>

#include "cast_test_support.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/x11_window.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

// Waits until the frame window has been at the same root place for 200 ms.
std::optional<QPoint> SettledPlace() {
  std::optional<QPoint> last = X11RootPosition(*FrameForm);
  int same = 0;
  for (int i = 0; i < 100 && same < 4; ++i) {
    QTest::qWait(50);
    const std::optional<QPoint> now = X11RootPosition(*FrameForm);
    same = now == last ? same + 1 : 0;
    last = now;
  }
  return last;
}

TEST(SwayFramePlaceTest, FrameWindowComesBackWhereSwayMovedIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
  ClickNew(folder.filePath("one.mvi"), {"96", "80", "50%", "None"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  const QPoint moved(517, 333);
  ASSERT_NO_FATAL_FAILURE(MoveFrameWindow(moved));
  for (const MovieChoice& next :
       {MovieChoice{"40", "40", "100%", "None"}, MovieChoice{"96", "80", "100%", "Ordered"}}) {
    SCOPED_TRACE(next.Width.toStdString());
    Click(Form1->StopBtn);
    ClickNew(folder.filePath("next.mvi"), next);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
    EXPECT_EQ(SettledPlace(), moved);
  }
  StopIfRunning();
}

}  // namespace
}  // namespace brisklet::test
