// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: one more at every click, with the help text as written.
#include "shell/Help.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <vector>

#include "shell/Control.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

QList<THelpForm*> OpenHelpWindows() {
  QList<THelpForm*> open;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* help = qobject_cast<THelpForm*>(w); help && help->isVisible()) open << help;
  }
  return open;
}

// The help window of a user with a Russian locale: the original text first.
class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
  void TearDown() override {
    for (THelpForm* help : OpenHelpWindows()) help->close();
    QTest::qWait(0);
    QLocale::setDefault(Before);
  }
  const QLocale Before;
};

QString GoldenHelpText() {
  QFile file(QStringLiteral(BRISKLET_TEST_DATA "/shell/help_text.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  QString text = QString::fromUtf8(file.readAll());
  if (text.endsWith('\n')) text.chop(1);  // the file's last line break is not the memo's
  return text;
}

TEST_F(HelpWindowTest, EveryClickOpensOneMore) {
  for (int clicks = 1; clicks <= 3; ++clicks) {
    Click(Form1->SpeedButton1);
    ASSERT_EQ(OpenHelpWindows().size(), clicks);
  }
  const QList<THelpForm*> open = OpenHelpWindows();
  open[0]->Memo1->verticalScrollBar()->setValue(5);
  EXPECT_EQ(open[1]->Memo1->verticalScrollBar()->value(), 0);  // each its own scroll position
  open[0]->close();
  EXPECT_EQ(OpenHelpWindows().size(), 2);
}

TEST_F(HelpWindowTest, WindowShowsTheTextReadOnlyAndWrapped) {
  Click(Form1->SpeedButton1);
  ASSERT_EQ(OpenHelpWindows().size(), 1);
  THelpForm* help = OpenHelpWindows().first();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  EXPECT_EQ(help->windowTitle(), "Brisklet - Help");
  EXPECT_EQ(help->size(), QSize(335, 249));
  EXPECT_EQ(help->Memo1->geometry(), QRect(0, 0, 335, 248));
  EXPECT_FALSE(help->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(help->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(help->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(help->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_LT(help->minimumWidth(), help->maximumWidth());  // sizeable
  EXPECT_FALSE(help->isModal());
  EXPECT_EQ(help->font().pixelSize(), 11);
  QPlainTextEdit* memo = help->Memo1;
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);  // long lines wrap instead
  // The 28 lines with hard line breaks between them, then what this program adds.
  const QString shown = memo->toPlainText();
  EXPECT_TRUE(shown.startsWith(GoldenHelpText() + "\n\n")) << shown.left(200).toStdString();
  EXPECT_GT(memo->document()->blockCount(), 30);
  EXPECT_EQ(memo->document()->findBlockByNumber(27).text(), QString::fromUtf8("Удачи!"));

  // Typing changes nothing; the text can be selected.
  memo->setFocus();
  QTest::keyClicks(memo, "xyz");
  QTest::keyClick(memo, Qt::Key_Delete);
  EXPECT_EQ(memo->toPlainText(), shown);
  memo->selectAll();
  EXPECT_TRUE(memo->textCursor().hasSelection());

  // The memo follows the window but for its bottom pixel row; narrow, it wraps.
  const qreal lines = memo->document()->documentLayout()->documentSize().height();
  help->resize(200, 300);
  QTest::qWait(0);
  EXPECT_EQ(memo->geometry(), QRect(0, 0, 200, 299));
  EXPECT_GT(memo->document()->documentLayout()->documentSize().height(), lines);
}

TEST(HelpText, HasItsTwentyEightLinesAsWritten) {
  ASSERT_EQ(std::size(kHelpTextLines), 28u);
  const QStringList golden = GoldenHelpText().split('\n');
  ASSERT_EQ(golden.size(), 28);
  for (int i = 0; i < 28; ++i) {
    const QString line = QString::fromUtf8(kHelpTextLines[i]);
    const int number = i + 1;
    SCOPED_TRACE(number);
    EXPECT_EQ(line, golden[i]);
  }
  // "96х80" is written with the Cyrillic letter.
  EXPECT_TRUE(QString::fromUtf8(kHelpTextLines[14]).contains(QString("96") + QChar(0x0445) + "80"));
  EXPECT_EQ(QString::fromUtf8(kHelpTextLines[27]), QString::fromUtf8("Удачи!"));
}

// Each language's help describes this program: its buttons by the names
// their tooltips give in that language, the frame window, converting a file,
// the phone, Wayland and the player.
struct HelpCase {
  QLocale Locale;
  const char* Opening;
  std::vector<const char*> Mentions;
};

TEST(HelpText, EachLanguageDescribesThisProgram) {
  // clang-format off
  const std::vector<const char*> english = {
      "New video", "Record", "Pause", "Stop", "frame window", "Convert a video file...",
      "brisklet-convert", "SL45i", "Brisklet midlet", "Wayland", "brisklet-mvi play", "F1"};
  const std::vector<const char*> german = {
      "Neues Video", "Aufnehmen", "Pause", "Stopp", "Rahmenfenster", "Videodatei umwandeln …",
      "brisklet-convert", "SL45i", "Brisklet-Midlet", "Wayland", "brisklet-mvi play", "F1"};
  const std::vector<const char*> russian = {
      "Новое видео", "Запись", "Пауза", "Стоп", "рамк", "Конвертировать видеофайл…",
      "brisklet-convert", "мидлетом Brisklet", "Wayland", "brisklet-mvi play", "F1"};
  // clang-format on
  const HelpCase cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "Brisklet Converter makes movies",
       english},
      {QLocale(QLocale::French, QLocale::France), "Brisklet Converter makes movies", english},
      {QLocale::c(), "Brisklet Converter makes movies", english},
      {QLocale(QLocale::German, QLocale::Germany), "Brisklet Converter macht Filme", german},
      {QLocale(QLocale::German, QLocale::Austria), "Brisklet Converter macht Filme", german},
      {QLocale(QLocale::Russian, QLocale::Russia), kHelpTextLines[0], russian},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.Locale.name().toStdString());
    const QString text = HelpTextFor(c.Locale);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.Opening))) << text.left(80).toStdString();
    for (const char* mention : c.Mentions) {
      EXPECT_TRUE(text.contains(QString::fromUtf8(mention))) << mention;
    }
  }
  // Only the original's own text speaks of another program's buttons.
  for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German)}) {
    EXPECT_FALSE(HelpTextFor(locale).contains("New Movie"));
    EXPECT_FALSE(HelpTextFor(locale).contains("media player", Qt::CaseInsensitive));
  }
}

// A German user's help window is in German, at the same size.
TEST(HelpWindowLanguage, FollowsTheLocaleAtOpening) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  THelpForm help;
  QLocale::setDefault(before);
  EXPECT_EQ(help.Memo1->toPlainText(), HelpTextFor(QLocale(QLocale::German)));
  EXPECT_EQ(help.size(), QSize(335, 249));
}

}  // namespace
}  // namespace brisklet::test
