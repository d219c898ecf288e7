// The help window: one more at every click, with the help text as written.
#include "shell/Help.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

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

class HelpWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (THelpForm* help : OpenHelpWindows()) help->close();
    QTest::qWait(0);
  }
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
  EXPECT_EQ(memo->toPlainText(), GoldenHelpText());
  EXPECT_EQ(memo->document()->blockCount(), 28);  // hard line breaks between the lines

  // Typing changes nothing; the text can be selected.
  memo->setFocus();
  QTest::keyClicks(memo, "xyz");
  QTest::keyClick(memo, Qt::Key_Delete);
  EXPECT_EQ(memo->toPlainText(), GoldenHelpText());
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

}  // namespace
}  // namespace brisklet::test
