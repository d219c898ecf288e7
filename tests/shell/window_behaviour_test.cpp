// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows behave for the user: where a window the program places
// goes on its screen, the keyboard on the main window, and the help text's
// caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <functional>
#include <map>
#include <vector>

#include "shell/Control.h"
#include "shell/Help.h"
#include "shell/Prop.h"
#include "shell/window_hints.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

struct PlaceCase {
  const char* What;
  QRect Frame;
  QRect Screen;
  QPoint Place;
};

TEST(PlaceOnScreen, KeepsAWindowThatFitsAndMovesOneThatDoesNotJustEnough) {
  const QRect screen(0, 0, 1280, 1024);
  const QRect scaled(0, 0, 640, 512);        // 1280 by 1024 at 200%
  const QRect second(1280, 0, 1024, 768);    // a screen right of the first
  const QRect belowPanel(0, 30, 1280, 994);  // a panel along the top
  const PlaceCase cases[] = {
      {"fits", {508, 111, 286, 150}, screen, {508, 111}},
      {"fits exactly", {994, 874, 286, 150}, screen, {994, 874}},
      {"off the right edge at 200%", {508, 111, 286, 150}, scaled, {354, 111}},
      {"off the bottom", {100, 950, 286, 150}, screen, {100, 874}},
      {"off the right and bottom", {1200, 1000, 286, 150}, screen, {994, 874}},
      {"off the left", {-40, 300, 286, 150}, screen, {0, 300}},
      {"above the top", {300, -25, 286, 150}, screen, {300, 0}},
      {"under a panel", {300, 10, 286, 150}, belowPanel, {300, 30}},
      {"on the second screen", {1300, 100, 286, 150}, second, {1300, 100}},
      {"off the second screen's right", {2200, 100, 286, 150}, second, {2018, 100}},
      {"wider than the screen", {100, 100, 700, 150}, scaled, {0, 100}},
      {"taller than the screen", {100, 100, 286, 600}, scaled, {100, 0}},
      {"as large as the screen", {30, 40, 640, 512}, scaled, {0, 0}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(PlaceOnScreen(c.Frame, c.Screen), c.Place);
  }
}

// The keyboard on the main window: Tab reaches every control, the focus is
// always drawn, and Space presses the one button that shows it. A focus the
// user cannot see must never press a button, as it did when the window gave
// its first button the focus on opening.
struct KeyboardCase {
  const char* State;
  int Tabs;
  bool BarClickedFirst;  // a bar takes the focus from a click
};
void PrintTo(const KeyboardCase& c, std::ostream* out) {
  *out << c.State << ", " << c.Tabs << " Tab" << (c.BarClickedFirst ? " after a bar click" : "");
}

class MainWindowKeyboard : public ::testing::TestWithParam<KeyboardCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
  }
  void TearDown() override {
    StopIfRunning();
    CloseHelpWindows();
    QTest::qWait(0);
  }
  QTemporaryDir Folder;
};

int OpenHelpWindows() {
  int open = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<THelpForm*>(w) && w->isVisible()) ++open;
  }
  return open;
}

// Through the window, as the window system delivers a key: shortcut keys
// are seen too.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(Form1->windowHandle(), key, modifiers);
  QTest::qWait(0);
}

// A shortcut key shows its button pressed for a moment, then clicks it.
void PressShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
  PressKey(key, modifiers);
  QTest::qWait(250);
}

// The control's picture with and without the focus differ: the focus shows.
bool FocusShows(QWidget* control) {
  const QImage focused = control->grab().toImage();
  control->clearFocus();
  const QImage unfocused = control->grab().toImage();
  control->setFocus(Qt::OtherFocusReason);
  return focused != unfocused;
}

void StartIn(const std::string& state, const QString& path) {
  if (state != "idle") ClickNew(path);
  if (state == "recording") Click(Form1->RecBtn);
}

void ActivateMainWindow() {
  Form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
}

TEST_P(MainWindowKeyboard, SpacePressesOnlyTheButtonThatShowsTheFocus) {
  const KeyboardCase& c = GetParam();
  StartIn(c.State, Folder.filePath("keys.mvi"));
  int newRuns = 0;
  Form1->FileDlgAnswer = [&newRuns] {
    ++newRuns;
    return QString();  // as if the save dialog were cancelled
  };
  ActivateMainWindow();
  if (c.BarClickedFirst) Form1->Bright->setFocus(Qt::MouseFocusReason);
  for (int i = 0; i < c.Tabs; ++i) PressKey(Qt::Key_Tab);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(FocusShows(focus)) << focus->objectName().toStdString();
  std::map<QToolButton*, int> presses;
  std::vector<QMetaObject::Connection> counted;
  for (QToolButton* button : Form1->findChildren<QToolButton*>()) {
    counted.push_back(
        QObject::connect(button, &QToolButton::clicked, [&presses, button] { ++presses[button]; }));
  }
  const int bright = Form1->Bright->value();
  PressKey(Qt::Key_Space);
  QTest::qWait(0);
  for (const auto& connection : counted) QObject::disconnect(connection);
  auto* focusedButton = qobject_cast<QToolButton*>(focus);
  EXPECT_EQ(presses.size(), focusedButton ? 1u : 0u);
  if (focusedButton) {
    EXPECT_EQ(presses[focusedButton], 1) << focus->objectName().toStdString();
  }
  EXPECT_EQ(newRuns, focus == Form1->NewBtn ? 1 : 0);
  EXPECT_EQ(OpenHelpWindows(), focus == Form1->SpeedButton1 ? 1 : 0);
  EXPECT_EQ(Form1->Bright->value(), bright);
}

INSTANTIATE_TEST_SUITE_P(
    ButtonStates, MainWindowKeyboard,
    ::testing::Values(KeyboardCase{"idle", 0, false}, KeyboardCase{"idle", 1, false},
                      KeyboardCase{"idle", 4, false}, KeyboardCase{"paused", 0, false},
                      KeyboardCase{"paused", 1, false}, KeyboardCase{"paused", 2, false},
                      KeyboardCase{"recording", 0, false}, KeyboardCase{"recording", 1, false},
                      KeyboardCase{"recording", 2, false}, KeyboardCase{"idle", 0, true},
                      KeyboardCase{"idle", 3, true}, KeyboardCase{"recording", 2, true}),
    [](const auto& tested) {
      return std::string(tested.param.State) + "_" + std::to_string(tested.param.Tabs) + "_Tabs" +
             (tested.param.BarClickedFirst ? "_AfterABarClick" : "");
    });

class MainWindowKeys : public MainWindowKeyboard {};

// Record and Pause share a spot: Space twice records and pauses, and the
// focus never slips on to Stop.
TEST_F(MainWindowKeys, RecordAndPauseHandTheFocusToEachOther) {
  ClickNew(Folder.filePath("toggle.mvi"));
  ActivateMainWindow();
  Form1->RecBtn->setFocus(Qt::TabFocusReason);
  PressKey(Qt::Key_Space);
  EXPECT_EQ(CurrentButtons(), kRecordingRow);
  EXPECT_EQ(QApplication::focusWidget(), Form1->PauseBtn);
  PressKey(Qt::Key_Return);
  EXPECT_EQ(CurrentButtons(), kPausedRow);
  EXPECT_EQ(QApplication::focusWidget(), Form1->RecBtn);
  PressKey(Qt::Key_Space);
  EXPECT_EQ(CurrentButtons(), kRecordingRow);
}

// A bar moved with the keyboard during a recording moves, and the movie
// goes on recording: no key of a bar records, pauses or stops.
TEST_F(MainWindowKeys, KeysOfABarNeverPauseOrStop) {
  ClickNew(Folder.filePath("bar.mvi"));
  Click(Form1->RecBtn);
  ActivateMainWindow();
  for (QSlider* bar : {Form1->Bright, Form1->Contr, Form1->Cth}) {
    SCOPED_TRACE(bar->objectName().toStdString());
    bar->setFocus(Qt::MouseFocusReason);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Down,
                        Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Space, Qt::Key_Return,
                        Qt::Key_Escape, Qt::Key_P, Qt::Key_S}) {
      PressKey(key);
      EXPECT_EQ(CurrentButtons(), kRecordingRow) << QKeySequence(key).toString().toStdString();
      EXPECT_EQ(QApplication::focusWidget(), bar);
    }
    EXPECT_EQ(bar->value(), bar->maximum());  // it moved: End put it at its top
  }
}

// The shortcut keys do what their buttons do, wherever the focus is, and
// each button's tooltip names its key.
TEST_F(MainWindowKeys, ShortcutKeysPressTheirButtons) {
  int newRuns = 0;
  Form1->FileDlgAnswer = [&newRuns] {
    ++newRuns;
    return QString();
  };
  ActivateMainWindow();
  Form1->Contr->setFocus(Qt::MouseFocusReason);
  PressShortcut(Qt::Key_N);
  EXPECT_EQ(newRuns, 1);
  PressShortcut(Qt::Key_F1, Qt::NoModifier);
  EXPECT_EQ(OpenHelpWindows(), 1);
  CloseHelpWindows();
  ClickNew(Folder.filePath("shortcuts.mvi"));
  ActivateMainWindow();
  Form1->Cth->setFocus(Qt::MouseFocusReason);
  PressShortcut(Qt::Key_R);
  EXPECT_EQ(CurrentButtons(), kRecordingRow);
  PressShortcut(Qt::Key_P);
  EXPECT_EQ(CurrentButtons(), kPausedRow);
  PressShortcut(Qt::Key_R);
  PressShortcut(Qt::Key_E);
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  EXPECT_EQ(Form1->State().Writer.Handle, -1);
  EXPECT_GT(QFileInfo(Folder.filePath("shortcuts.mvi")).size(), 16);
}

// Tab visits every control of the main window once, in the order they stand.
TEST_F(MainWindowKeys, TabVisitsEveryControlInOrder) {
  ClickNew(Folder.filePath("tabs.mvi"));
  ActivateMainWindow();
  Form1->RecBtn->setFocus(Qt::TabFocusReason);
  QStringList visited;
  for (int i = 0; i < 7; ++i) {
    visited << QApplication::focusWidget()->objectName();
    PressKey(Qt::Key_Tab);
  }
  EXPECT_EQ(visited.join(' ').toStdString(), "RecBtn StopBtn Bright Contr Cth SpeedButton1 RecBtn");
}

// Tab goes down the properties dialog's fields as they stand, then to OK and
// Cancel, and each field is named by its label.
TEST_F(MainWindowKeys, PropertiesDialogTabsDownItsFields) {
  QStringList visited, names;
  WhenModal([&](QWidget* modal) {
    if (modal != PropForm || !QApplication::focusWidget()) return false;
    for (int i = 0; i < 8; ++i) {
      QWidget* focus = QApplication::focusWidget();
      visited << focus->objectName();
      if (!focus->accessibleName().isEmpty()) names << focus->accessibleName();
      EXPECT_TRUE(FocusShows(focus)) << focus->objectName().toStdString();
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    PropForm->reject();
    return true;
  });
  PropForm->exec();
  EXPECT_EQ(visited.join(' ').toStdString(), "W H Z FR D Button1 Button2 W");
  EXPECT_EQ(names.mid(0, 5).join(", ").toStdString(),
            "Width, Height, Zoom, Frame rate, Dithering method");
}

// Any pixel of the caret's place on the memo that is not the text's background.
bool CaretShown(QPlainTextEdit* memo, const QRect& caret) {
  const QImage shot = memo->viewport()->grab().toImage();
  const QRgb background = memo->palette().color(QPalette::Base).rgb();
  const qreal ratio = shot.devicePixelRatio();
  for (int y = qRound(caret.top() * ratio); y <= qRound(caret.bottom() * ratio); ++y) {
    for (int x = qRound((caret.left() - 1) * ratio); x <= qRound((caret.right() + 2) * ratio);
         ++x) {
      if (shot.valid(x, y) && shot.pixel(x, y) != background) return true;
    }
  }
  return false;
}

// The help text is read only: it shows no text caret, blinking or not, and
// can still be selected and copied.
TEST(HelpWindowCaret, IsNotShownAndTheTextCanStillBeCopied) {
  Click(Form1->SpeedButton1);
  THelpForm* help = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* h = qobject_cast<THelpForm*>(w); h && h->isVisible()) help = h;
  }
  ASSERT_NE(help, nullptr);
  help->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(help));
  QPlainTextEdit* memo = help->Memo1;
  memo->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }, 5000));
  // On the empty twelfth line nothing but a caret could be drawn.
  memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(11)));
  memo->ensureCursorVisible();
  const QRect caret = memo->cursorRect();
  ASSERT_TRUE(memo->viewport()->rect().contains(caret));
  // A caret blinks: look through more than one blink.
  const int blink = qMax(QApplication::cursorFlashTime(), 200);
  EXPECT_FALSE(QTest::qWaitFor([&] { return CaretShown(memo, caret); }, blink * 2))
      << "a text caret blinks in the help text";

  memo->selectAll();
  QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), memo->toPlainText());
  help->close();
}

}  // namespace
}  // namespace brisklet::test
