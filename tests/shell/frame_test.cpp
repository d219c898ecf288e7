// SPDX-License-Identifier: GPL-3.0-or-later
// The capture frame window: its size and hole for each movie size, and
// where the grab takes its pixels from.
#include "shell/Frame.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QFrame>
#include <QGuiApplication>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "shell/Control.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

// Starts a new movie through the main form and checks the frame window that comes up for it. Each
// FrameCase pairs dialog choices with the geometry they must give, and the parameterized test runs
// once per case with MovingPictureSource as the frame source. A separate test uses the program's
// own grab, covers the frame with another window and compares StackingIndex values to see the
// frame return to the top. Both work on the shared Form1 and FrameForm, so each ends with
// StopIfRunning.
struct FrameCase {
  MovieChoice Choice;
  QSize Client;
  QRect Bevel;
  QRect Hole;
};

class FrameWindowTest : public ::testing::TestWithParam<FrameCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
  }
  void TearDown() override { StopIfRunning(); }
  QTemporaryDir Folder;
};

TEST_P(FrameWindowTest, NewSizesTheWindowAndCutsTheHole) {
  const FrameCase& c = GetParam();
  ClickNew(Folder.filePath("frame.mvi"), c.Choice);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  EXPECT_EQ(FrameForm->windowTitle(), " Video frame");
  EXPECT_EQ(FrameForm->size(), c.Client);
  EXPECT_EQ(FrameForm->minimumSize(), FrameForm->maximumSize());  // cannot be resized
  EXPECT_EQ(FrameForm->Bevel1->geometry(), c.Bevel);
  EXPECT_EQ(FrameForm->HoleRect(), c.Hole);
  EXPECT_EQ(FrameForm->NativeHoleRect(), c.Hole);
  // The window is all but the hole.
  const QRegion mask = FrameForm->mask();
  EXPECT_EQ(mask, QRegion(FrameForm->rect()).subtracted(c.Hole));
  // QRect::bottomRight is the last pixel inside: for the hole {4, 1, 192, 160} it is (195, 160).
  for (const QPoint p : {c.Hole.topLeft(), c.Hole.bottomRight(), c.Hole.center()}) {
    EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
  }
  // The bevel's corners lie one pixel diagonally outside the hole's, so a hole cut one pixel too
  // large fails here.
  for (const QPoint p : {c.Bevel.topLeft(), c.Bevel.bottomRight(), QPoint(0, 0)}) {
    EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();
  }
  // CaptureOrigin: 4 right of and 1 below the client area's top-left corner.
  EXPECT_EQ(FrameForm->CaptureOrigin() - FrameForm->mapToGlobal(QPoint(0, 0)), QPoint(4, 1));
  const Qt::WindowFlags flags = FrameForm->windowFlags();
  // Qt::Tool shares bits with other window types, so the whole type field is compared instead of
  // testing one flag.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(FrameForm->palette().color(QPalette::Window),
            FrameForm->palette().color(QPalette::Button));  // the button face
  EXPECT_TRUE(FrameForm->autoFillBackground());
  EXPECT_EQ(FrameForm->Bevel1->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(FrameForm->Bevel1->lineWidth(), 1);
}

// Index of window in the root's stacking order, bottom first; -1 if not a child of the root.
int StackingIndex(xcb_connection_t* c, xcb_window_t window) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return -1;
  // This points into the reply's own memory, so the reply is freed only after the loop.
  const xcb_window_t* children = xcb_query_tree_children(tree);
  int index = -1;
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    if (children[i] == window) index = i;
  }
  std::free(tree);
  return index;
}

TEST(FrameWindowOnTop, ComesBackAboveAnotherWindowAtTheNextTick) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  Form1->SetFrameSource(nullptr);  // New makes the program's own grab
  ClickNew(folder.filePath("top.mvi"), {"40", "40", "100%", "None"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameForm));
  QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Ten pixels more on each side: the 48x42 frame lies wholly under a 68x62 cover.
  cover.setGeometry(FrameForm->geometry().adjusted(-10, -10, 10, 10));
  cover.show();
  cover.raise();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The interface is null unless Qt runs on its xcb platform.
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* c = x11->connection();
  const auto frame = static_cast<xcb_window_t>(FrameForm->winId());
  const auto other = static_cast<xcb_window_t>(cover.winId());
  // The cover must first be seen above the frame, or the last check could pass without the frame
  // having moved.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return StackingIndex(c, other) > StackingIndex(c, frame); }, 5000));
  // Counted only now, so the wait needs a tick that comes after the cover was on top.
  const int64_t ticks = Form1->State().TickCount;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form1->State().TickCount > ticks; }, 5000));
  EXPECT_GT(StackingIndex(c, frame), StackingIndex(c, other));
  StopIfRunning();
}

// The hole is the movie size divided by the percentage: 96x80 at 50% gives 192x160. The bevel adds
// one pixel on every side (194x162), and the window is 8 wider and 2 higher than the hole
// (200x162).
INSTANTIATE_TEST_SUITE_P(
    MovieSizes, FrameWindowTest,
    ::testing::Values(
        FrameCase{{"96", "80", "50%", "None"}, {200, 162}, {3, 0, 194, 162}, {4, 1, 192, 160}},
        FrameCase{{"40", "40", "100%", "None"}, {48, 42}, {3, 0, 42, 42}, {4, 1, 40, 40}},
        FrameCase{{"96", "80", "100%", "Ordered"}, {104, 82}, {3, 0, 98, 82}, {4, 1, 96, 80}},
        FrameCase{{"40", "44", "50%", "None"}, {88, 90}, {3, 0, 82, 90}, {4, 1, 80, 88}}));

}  // namespace
}  // namespace brisklet::test
