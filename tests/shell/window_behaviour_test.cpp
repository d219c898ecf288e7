// How the windows behave for the user: where a window the program places
// goes on its screen, the keyboard on the main window, and the help text's
// caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <functional>

#include "shell/Control.h"
#include "shell/Help.h"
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

// The program has no keyboard shortcuts: no control of the main window takes
// the keyboard, so Tab and Space press nothing, in any state of the buttons.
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

void PressKey(Qt::Key key) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Form1;
  QTest::keyClick(target, key);
}

TEST_P(MainWindowKeyboard, TabThenSpacePressesNothing) {
  const KeyboardCase& c = GetParam();
  const std::string state = c.State;
  if (state != "idle") ClickNew(Folder.filePath("keys.mvi"));
  if (state == "recording") Click(Form1->RecBtn);
  const ButtonRow row = CurrentButtons();
  int newRuns = 0;
  Form1->FileDlgAnswer = [&newRuns] {
    ++newRuns;
    return QString();  // as if the save dialog were cancelled
  };
  Form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  if (c.BarClickedFirst) Form1->Bright->setFocus(Qt::MouseFocusReason);
  const int bright = Form1->Bright->value();
  for (int i = 0; i < c.Tabs; ++i) PressKey(Qt::Key_Tab);
  PressKey(Qt::Key_Space);
  PressKey(Qt::Key_Space);
  QTest::qWait(0);
  EXPECT_EQ(newRuns, 0);
  EXPECT_EQ(CurrentButtons(), row);
  EXPECT_EQ(OpenHelpWindows(), 0);
  EXPECT_EQ(Form1->Bright->value(), bright);
  if (QWidget* focus = QApplication::focusWidget()) {
    EXPECT_FALSE(qobject_cast<QToolButton*>(focus)) << focus->objectName().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    ButtonStates, MainWindowKeyboard,
    ::testing::Values(KeyboardCase{"idle", 1, false}, KeyboardCase{"idle", 3, false},
                      KeyboardCase{"paused", 1, false}, KeyboardCase{"paused", 2, false},
                      KeyboardCase{"recording", 1, false}, KeyboardCase{"recording", 2, false},
                      KeyboardCase{"recording", 3, false}, KeyboardCase{"idle", 1, true},
                      KeyboardCase{"recording", 2, true}),
    [](const auto& tested) {
      return std::string(tested.param.State) + "_" + std::to_string(tested.param.Tabs) + "_Tabs" +
             (tested.param.BarClickedFirst ? "_AfterABarClick" : "");
    });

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
