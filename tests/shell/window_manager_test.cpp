// SPDX-License-Identifier: GPL-3.0-or-later
// The windows as a window manager sees them, read back from the X server:
// the hints they give, what becomes of a window the user minimises anyway,
// where the windows open, and the frame window's place from movie to movie.
// Run with openbox and without a window manager, at scale 1 and 2.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/Help.h"
#include "shell/Prop.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;
// Motif hints: functions and decorations.
constexpr uint32_t kFuncResize = 1u << 1, kFuncMove = 1u << 2, kFuncMinimize = 1u << 3,
                   kFuncMaximize = 1u << 4, kFuncClose = 1u << 5;
constexpr uint32_t kDecorBorder = 1u << 1, kDecorResize = 1u << 2, kDecorTitle = 1u << 3,
                   kDecorMenu = 1u << 4, kDecorMinimize = 1u << 5, kDecorMaximize = 1u << 6;

xcb_connection_t* Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

xcb_window_t XWindow(const QWidget* w) { return static_cast<xcb_window_t>(w->winId()); }

xcb_atom_t Atom(const char* name) {
  xcb_connection_t* c = Connection();
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// A property of 32-bit values (atoms, windows, cardinals); empty if not set.
std::vector<uint32_t> Property32(xcb_window_t window, const char* name) {
  xcb_connection_t* c = Connection();
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
  std::vector<uint32_t> values;
  if (reply && reply->format == 32) {
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

bool ManagerRunning() { return !Property32(Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }

uint32_t WmState(xcb_window_t window) {
  const std::vector<uint32_t> state = Property32(window, "WM_STATE");
  return state.empty() ? 0 : state[0];
}

bool Viewable(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return viewable;
}

// On the screen and not minimised, as the X server and the window manager say.
bool OnScreen(const QWidget* w) {
  const xcb_window_t window = XWindow(w);
  return Viewable(window) && (!ManagerRunning() || WmState(window) == kNormalState);
}

// The whole screen, in the X server's pixels.
QRect RootGeometry() {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data;
  return {0, 0, screen->width_in_pixels, screen->height_in_pixels};
}

// The window's top-left pixel on the screen, in the X server's pixels.
QPoint RootPosition(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, window, Root(), 0, 0), nullptr);
  const QPoint p = t ? QPoint(t->dst_x, t->dst_y) : QPoint(-99999, -99999);
  std::free(t);
  return p;
}

// The window with everything the window manager put around it, in the X
// server's pixels: the outermost window below the root that holds it.
QRect OuterFrame(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) break;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == Root() || parent == XCB_WINDOW_NONE) break;
    window = parent;
  }
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  QRect r;
  if (g) r = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
  std::free(g);
  return r;
}

// What a minimise button does: the ICCCM request to iconify the window.
void AskToMinimise(const QWidget* w) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = XWindow(w);
  event.type = Atom("WM_CHANGE_STATE");
  event.data.data32[0] = kIconicState;
  xcb_send_event(Connection(), 0, Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(Connection());
}

// Minimises w through the window manager and waits until the program has seen it.
void MinimiseAndWait(QWidget* w) {
  AskToMinimise(w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return WmState(XWindow(w)) == kIconicState; }, 5000))
      << "the window manager did not minimise the window";
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->isMinimized(); }, 5000));
}

// True while the frame window still follows up its place: it asks the
// window manager again for its kept place, on its one timer, until the place
// has held for a while.
bool FollowingUpItsPlace(const QWidget* w) {
  if (w != FrameForm) return false;
  const QList<QTimer*> timers = w->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
  return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
}

// Waits until the window is up and, with a window manager, framed and placed.
void WaitUntilPlaced(QWidget* w) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  if (ManagerRunning()) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return WmState(XWindow(w)) == kNormalState && OuterFrame(XWindow(w)).isValid(); },
        5000));
  }
  // A busy window manager answers the window's own requests late: two reads
  // alike say nothing while one is still on its way.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !FollowingUpItsPlace(w); }, 20000))
      << "the window never settled on its place";
  // The window manager may still be moving it: wait until two reads agree.
  QPoint last = RootPosition(XWindow(w));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QTest::qWait(50);
        const QPoint now = RootPosition(XWindow(w));
        const bool settled = now == last;
        last = now;
        return settled;
      },
      5000));
}

qreal Ratio() { return Form1->devicePixelRatioF(); }

bool Xdotool(const QStringList& args) { return QProcess::execute("xdotool", args) == 0; }

// A drag with the pointer, from `from` by `shift`, in the X server's pixels,
// through the X server as the user's own. In steps: a window manager starts
// a move only once the pointer has gone a few pixels with the button down.
void DragPointer(QPoint from, QPoint shift) {
  auto moveTo = [](QPoint p) {
    return Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
  };
  ASSERT_TRUE(moveTo(from)) << "xdotool is needed";
  QTest::qWait(50);
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  constexpr int kSteps = 6;
  for (int i = 1; i <= kSteps; ++i) {
    QTest::qWait(30);
    ASSERT_TRUE(moveTo(from + shift * i / kSteps));
  }
  QTest::qWait(50);
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
}

// Where the user takes the frame window to move it: the window manager's
// title bar, or without one the strip left of the hole, half way down.
QPoint GripOfFrameWindow() {
  const QPoint client = RootPosition(XWindow(FrameForm));
  if (ManagerRunning()) {
    const QRect outer = OuterFrame(XWindow(FrameForm));
    return {outer.center().x(), (outer.top() + client.y()) / 2};  // on the title, off the buttons
  }
  return client + QPoint(1, qRound(FrameForm->height() * Ratio() / 2));
}

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
  }
  void TearDown() override {
    StopIfRunning();
    CloseHelpWindows();
    if (PropForm->isVisible()) PropForm->reject();
    QTest::qWait(0);
  }
  QTemporaryDir Folder;
};

struct FrameHintCase {
  const char* Window;
  std::function<QWidget*(const QString& folder)> Open;
  const char* Type;  // the first _NET_WM_WINDOW_TYPE
  uint32_t Functions, Decorations;
};

QWidget* OpenHelp(const QString&) {
  Click(Form1->SpeedButton1);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<THelpForm*>(w) && w->isVisible()) return w;
  }
  return nullptr;
}

QWidget* OpenFrame(const QString& folder) {
  ClickNew(folder + "/hints.mvi", {"40", "40", "100%", "None"});
  return FrameForm;
}

QWidget* OpenProp(const QString&) {
  PropForm->open();
  return PropForm;
}

// Every window asks for a close box and neither minimise nor maximise; only
// the help window has resizable borders. What the window manager then
// allows is read back where one runs. Openbox leaves out the maximise button
// of a window that cannot be resized but keeps minimise, and maximise on a
// resizable one, whatever the window asks for; so with openbox the fixed
// windows are checked for maximise, every window for resize.
TEST_F(WindowManagerTest, EveryWindowAsksForACloseBoxOnly) {
  const uint32_t fixed = kFuncMove | kFuncClose;
  const FrameHintCase cases[] = {
      {"main window", [](const QString&) -> QWidget* { return Form1; },
       "_NET_WM_WINDOW_TYPE_NORMAL", fixed, kDecorBorder | kDecorTitle | kDecorMenu},
      {"properties dialog", OpenProp, "_NET_WM_WINDOW_TYPE_DIALOG", fixed,
       kDecorBorder | kDecorTitle | kDecorMenu},
      {"frame window", OpenFrame, "_NET_WM_WINDOW_TYPE_UTILITY", fixed, kDecorBorder | kDecorTitle},
      {"help window", OpenHelp, "_NET_WM_WINDOW_TYPE_NORMAL", fixed | kFuncResize,
       kDecorBorder | kDecorResize | kDecorTitle | kDecorMenu},
  };
  for (const FrameHintCase& c : cases) {
    SCOPED_TRACE(c.Window);
    QWidget* w = c.Open(Folder.path());
    ASSERT_NE(w, nullptr);
    WaitUntilPlaced(w);
    const std::vector<uint32_t> motif = Property32(XWindow(w), "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0], 3u);  // functions and decorations given
    EXPECT_EQ(motif[1], c.Functions);
    EXPECT_EQ(motif[2], c.Decorations);
    EXPECT_FALSE(motif[1] & (kFuncMinimize | kFuncMaximize));
    EXPECT_FALSE(motif[2] & (kDecorMinimize | kDecorMaximize));
    const std::vector<uint32_t> types = Property32(XWindow(w), "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0], Atom(c.Type));
    if (ManagerRunning()) {
      const std::vector<uint32_t> allowed = Property32(XWindow(w), "_NET_WM_ALLOWED_ACTIONS");
      ASSERT_FALSE(allowed.empty());
      auto allows = [&](const char* action) {
        return std::find(allowed.begin(), allowed.end(), Atom(action)) != allowed.end();
      };
      EXPECT_TRUE(allows("_NET_WM_ACTION_CLOSE"));
      EXPECT_TRUE(allows("_NET_WM_ACTION_MOVE"));
      if (!(c.Functions & kFuncResize)) {
        EXPECT_FALSE(allows("_NET_WM_ACTION_MAXIMIZE_HORZ"));
        EXPECT_FALSE(allows("_NET_WM_ACTION_MAXIMIZE_VERT"));
      }
      EXPECT_EQ(allows("_NET_WM_ACTION_RESIZE"), (c.Functions & kFuncResize) != 0);
    }
    if (w == PropForm) PropForm->reject();
    if (w == FrameForm) StopIfRunning();
    if (qobject_cast<THelpForm*>(w)) w->close();
  }
}

// A minimised modal dialog would hold the main window with nothing to
// answer: the dialog stays tied to the main window and comes straight back.
TEST_F(WindowManagerTest, MinimisedPropertiesDialogComesBackAndCanBeAnswered) {
  if (!ManagerRunning()) GTEST_SKIP() << "needs a window manager";
  bool seen = false, busy = false, sawMinimised = false, cameBack = false;
  xcb_window_t transientFor = 0;
  QPoint centreOff;
  Form1->FileDlgAnswer = [this] { return Folder.filePath("answered.mvi"); };
  WhenModal([&](QWidget* modal) {
    if (modal != PropForm || busy) return false;
    busy = true;
    WaitUntilPlaced(PropForm);
    // Read on the X server: Qt's idea of the frame comes from the moment
    // openbox took the dialog on and may stay that of a frame not yet laid out.
    centreOff = OuterFrame(XWindow(PropForm)).center() - RootGeometry().center();
    const std::vector<uint32_t> owner = Property32(XWindow(PropForm), "WM_TRANSIENT_FOR");
    if (!owner.empty()) transientFor = owner[0];
    auto connection =
        QObject::connect(PropForm->windowHandle(), &QWindow::windowStateChanged,
                         [&](Qt::WindowState s) { sawMinimised |= s == Qt::WindowMinimized; });
    AskToMinimise(PropForm);
    (void)QTest::qWaitFor([&] { return sawMinimised; }, 5000);
    // Back on the screen, and the main window with it.
    cameBack = QTest::qWaitFor([&] { return OnScreen(PropForm) && OnScreen(Form1); }, 5000);
    QObject::disconnect(connection);
    seen = true;
    QTest::mouseClick(PropForm->Button1, Qt::LeftButton);
    return true;
  });
  Click(Form1->NewBtn);
  ASSERT_TRUE(seen);
  EXPECT_EQ(transientFor, XWindow(Form1));
  // Centred on the screen, not on the main window, give or take the title
  // bar that is not known before the dialog's first showing.
  EXPECT_LE(centreOff.manhattanLength(), qRound(30 * Ratio()))
      << centreOff.x() << "," << centreOff.y() << " X server pixels";
  EXPECT_TRUE(sawMinimised) << "the window manager did not minimise the dialog";
  EXPECT_TRUE(cameBack);
  EXPECT_TRUE(Form1->MovieRunning());  // the dialog was answered with OK
}

struct ComeBackCase {
  const char* When;
  bool AtRecord;  // else at the next New
};
void PrintTo(const ComeBackCase& c, std::ostream* out) { *out << "at " << c.When; }

class MinimisedFrameWindow : public WindowManagerTest,
                             public ::testing::WithParamInterface<ComeBackCase> {};

// Openbox offers a minimise button on the frame window whatever it asks for.
// Record writes what lies under the hole, so the hole must be back by then.
TEST_P(MinimisedFrameWindow, ComesBack) {
  if (!ManagerRunning()) GTEST_SKIP() << "needs a window manager";
  ClickNew(Folder.filePath("first.mvi"), {"64", "48", "100%", "Ordered"});
  WaitUntilPlaced(FrameForm);
  MinimiseAndWait(FrameForm);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(OnScreen(FrameForm));
  if (GetParam().AtRecord) {
    Click(Form1->RecBtn);
  } else {
    Click(Form1->StopBtn);
    ClickNew(Folder.filePath("second.mvi"), {"64", "48", "100%", "Ordered"});
  }
  EXPECT_TRUE(QTest::qWaitFor([] { return OnScreen(FrameForm); }, 5000));
  EXPECT_FALSE(FrameForm->isMinimized());
}

INSTANTIATE_TEST_SUITE_P(AtRecordAndAtNew, MinimisedFrameWindow,
                         ::testing::Values(ComeBackCase{"Record", true},
                                           ComeBackCase{"New", false}),
                         [](const auto& tested) { return std::string(tested.param.When); });

// How the user or a script moves the frame window: a drag of the title bar
// (or, without a window manager, of the border), or a move that comes from
// elsewhere, as `xdotool windowmove` (a script, or a keyboard move of the
// window manager) asks the X server for one.
struct FrameMoveCase {
  const char* How;
  std::function<void(QPoint shift)> Move;
};
void PrintTo(const FrameMoveCase& c, std::ostream* out) { *out << c.How; }

class FrameWindowMoved : public WindowManagerTest,
                         public ::testing::WithParamInterface<FrameMoveCase> {};

// Waits until the frame window has left start and come to rest; gives its place.
QPoint WaitUntilMovedFrom(QPoint start) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return RootPosition(XWindow(FrameForm)) != start; }, 5000))
      << "the frame window did not move";
  WaitUntilPlaced(FrameForm);
  return RootPosition(XWindow(FrameForm));
}

// The user lines the hole up over the video once: the next movie's frame
// window opens at the same place, whatever its new size.
TEST_P(FrameWindowMoved, KeepsItsPlaceFromOneMovieToTheNext) {
  ClickNew(Folder.filePath("one.mvi"), {"96", "80", "50%", "None"});
  WaitUntilPlaced(FrameForm);
  const QPoint start = RootPosition(XWindow(FrameForm));
  const QPoint shift(120, 60);
  GetParam().Move(shift);
  if (HasFatalFailure()) return;
  const QPoint moved = WaitUntilMovedFrom(start);
  if (HasFailure()) return;
  for (const MovieChoice& next :
       {MovieChoice{"40", "40", "100%", "None"}, MovieChoice{"96", "80", "100%", "Ordered"}}) {
    SCOPED_TRACE(next.Width.toStdString());
    Click(Form1->StopBtn);
    ASSERT_FALSE(FrameForm->isVisible());
    ClickNew(Folder.filePath("next.mvi"), next);
    WaitUntilPlaced(FrameForm);
    EXPECT_EQ(RootPosition(XWindow(FrameForm)), moved);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ByDragAndByRequest, FrameWindowMoved,
    ::testing::Values(
        FrameMoveCase{"Drag",
                      [](QPoint shift) {
                        const QPoint start = RootPosition(XWindow(FrameForm));
                        DragPointer(GripOfFrameWindow(), shift);
                        EXPECT_TRUE(QTest::qWaitFor(
                            [&] { return RootPosition(XWindow(FrameForm)) == start + shift; },
                            5000));
                      }},
        FrameMoveCase{"XdotoolWindowmove",
                      [](QPoint shift) {
                        const QPoint to = OuterFrame(XWindow(FrameForm)).topLeft() + shift;
                        ASSERT_TRUE(Xdotool({"windowmove", QString::number(XWindow(FrameForm)),
                                             QString::number(to.x()), QString::number(to.y())}))
                            << "xdotool is needed";
                      }}),
    [](const auto& tested) { return std::string(tested.param.How); });

// The kept place is asked for as one the user chose (USPosition in
// WM_NORMAL_HINTS, which Qt writes before it maps the window): window
// managers keep such a place rather than place the window anew. Moved by a
// script, the window was not where Qt last put it.
TEST_F(WindowManagerTest, KeptPlaceIsAskedForAsTheUsersOwn) {
  ClickNew(Folder.filePath("first.mvi"), {"64", "48", "100%", "None"});
  WaitUntilPlaced(FrameForm);
  const QPoint start = RootPosition(XWindow(FrameForm));
  const QPoint to = OuterFrame(XWindow(FrameForm)).topLeft() + QPoint(40, 30);
  ASSERT_TRUE(Xdotool({"windowmove", QString::number(XWindow(FrameForm)), QString::number(to.x()),
                       QString::number(to.y())}))
      << "xdotool is needed";
  const QPoint moved = WaitUntilMovedFrom(start);
  Click(Form1->StopBtn);
  ClickNew(Folder.filePath("second.mvi"), {"64", "48", "100%", "None"});
  WaitUntilPlaced(FrameForm);
  const std::vector<uint32_t> hints = Property32(XWindow(FrameForm), "WM_NORMAL_HINTS");
  ASSERT_EQ(hints.size(), 18u);  // WM_SIZE_HINTS
  constexpr uint32_t kUSPosition = 1u << 0, kWinGravity = 1u << 9;
  constexpr uint32_t kStaticGravity = 10;  // the place is the window's own, not its frame's
  EXPECT_TRUE(hints[0] & kUSPosition) << "flags " << hints[0];
  EXPECT_TRUE(hints[0] & kWinGravity) << "flags " << hints[0];
  EXPECT_EQ(hints[17], kStaticGravity);
  EXPECT_EQ(RootPosition(XWindow(FrameForm)), moved);
}

// Kept near the screen's corner, a larger frame window for the next movie
// would run off the screen: it moves just enough to lie wholly on it.
TEST_F(WindowManagerTest, LargerFrameWindowAtAKeptPlaceStaysOnTheScreen) {
  ClickNew(Folder.filePath("small.mvi"), {"40", "40", "100%", "None"});
  WaitUntilPlaced(FrameForm);
  const QRect screen = FrameForm->screen()->geometry();
  FrameForm->move(screen.bottomRight() - QPoint(80, 80));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return RootPosition(XWindow(FrameForm)).y() > screen.height() * Ratio() / 2; }, 5000));
  Click(Form1->StopBtn);
  ClickNew(Folder.filePath("large.mvi"), {"96", "80", "50%", "None"});
  WaitUntilPlaced(FrameForm);
  const QRect native(screen.topLeft() * Ratio(), screen.size() * Ratio());
  const QRect outer = OuterFrame(XWindow(FrameForm));
  EXPECT_TRUE(native.contains(outer))
      << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
  EXPECT_GE(outer.right(), native.right() - 2 * Ratio());  // moved no further than needed
  EXPECT_GE(outer.bottom(), native.bottom() - 2 * Ratio());
}

// Without a window manager the frame window has no title bar: the border
// around the hole is where the user takes it.
TEST_F(WindowManagerTest, ADragOnTheFrameWindowsBorderMovesIt) {
  if (ManagerRunning()) GTEST_SKIP() << "the window manager's title bar moves it";
  ClickNew(Folder.filePath("drag.mvi"), {"64", "48", "100%", "None"});
  WaitUntilPlaced(FrameForm);
  const QPoint start = RootPosition(XWindow(FrameForm));
  const QPoint originBefore = FrameForm->CaptureOrigin();
  const QPoint shift(120, 60);
  DragPointer(GripOfFrameWindow(), shift);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return RootPosition(XWindow(FrameForm)) == start + shift; }, 5000));
  EXPECT_EQ(FrameForm->CaptureOrigin(), originBefore + shift / Ratio());  // the grab follows
  // A press in the hole belongs to the window below and moves nothing.
  const QPoint inHole = start + shift + FrameForm->HoleRect().center() * Ratio();
  DragPointer(inHole, QPoint(50, 50));
  QTest::qWait(200);
  EXPECT_EQ(RootPosition(XWindow(FrameForm)), start + shift);
}

// The main window opens at (508, 111) where it fits there, else moved just
// enough to lie wholly on the screen: at 200% a 1280 by 1024 screen is 640
// by 512 wide, and the window would run off its right edge.
TEST_F(WindowManagerTest, MainWindowOpensWhollyOnTheScreen) {
  WaitUntilPlaced(Form1);
  const QRect screen = Form1->screen()->geometry();
  const QRect native(screen.topLeft() * Ratio(), screen.size() * Ratio());
  const QRect outer = OuterFrame(XWindow(Form1));
  EXPECT_TRUE(native.contains(outer))
      << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
  const QRect wanted(QPoint(508, 111), Form1->frameGeometry().size());
  if (screen.contains(wanted)) {
    EXPECT_EQ(Form1->pos(), QPoint(508, 111));
    EXPECT_EQ(outer.topLeft(), QPoint(508, 111) * Ratio());
  } else {
    // Only as far as needed: the top stays, the right edge meets the screen's.
    EXPECT_EQ(Form1->pos().y(), 111);
    EXPECT_GE(outer.right(), native.right() - 2 * Ratio());
  }
}

}  // namespace
}  // namespace brisklet::test
