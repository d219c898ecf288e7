// SPDX-License-Identifier: GPL-3.0-or-later
// The windows in the user's language (run with BRISKLET_TEST_LANGUAGE set to
// a German and a Russian locale): the texts are translated, and every label
// and button still holds its whole text where the window puts it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include "shell/Control.h"
#include "shell/Help.h"
#include "shell/Prop.h"
#include "shell/video_conversion.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

bool German() { return QLocale().language() == QLocale::German; }

TEST(Language, TheLocaleIsOneWithATranslation) {
  ASSERT_TRUE(QLocale().language() == QLocale::German || QLocale().language() == QLocale::Russian)
      << QLocale().name().toStdString();
}

struct Translated {
  QString Shown;
  const char* German;
  const char* Russian;
};

TEST(Language, WindowsSpeakTheUsersLanguage) {
  const Translated cases[] = {
      {PropForm->windowTitle(), "Filmeigenschaften", "Свойства фильма"},
      {PropForm->Label1->text(), "Breite", "Ширина"},
      {PropForm->Button2->text(), "Abbrechen", "Отмена"},
      {PropForm->D->itemText(0), "Keines", "Нет"},
      {PropForm->W->accessibleName(), "Breite", "Ширина"},
      {Form1->NewBtn->toolTip(), "Neues Video (Strg+N)", "Новое видео (Ctrl+N)"},
      {Form1->StopBtn->accessibleName(), "Stopp", "Стоп"},
      {Form1->Bright->toolTip(), "Helligkeit", "Яркость"},
      {Form1->Info->text(), "Bereit", "Готово"},
      {Form1->FileDlg->windowTitle(), "Neues Video", "Новое видео"},
      {Form1->Conversion->VideoDlg->nameFilters().value(0).section(' ', 0, 0), "Videodateien",
       "Видеофайлы"},
      {Form1->Conversion->VideoDlg->nameFilters().value(1), "Alle Dateien (*)", "Все файлы (*)"},
  };
  for (const Translated& c : cases) {
    EXPECT_EQ(c.Shown, QString::fromUtf8(German() ? c.German : c.Russian));
  }
  THelpForm help;
  EXPECT_EQ(help.windowTitle(),
            QString::fromUtf8(German() ? "Brisklet - Hilfe" : "Brisklet - Справка"));
  EXPECT_EQ(help.Memo1->toPlainText(), HelpTextFor(QLocale()));
}

// The width a text needs in a widget's font.
int TextWidth(const QWidget& w, const QString& text) {
  return w.fontMetrics().horizontalAdvance(QString(text).remove('&'));
}

// Every label's and button's text fits inside it, every list's items fit its
// field, and no label runs into another control of its window.
void ExpectNothingClipped(QWidget& window) {
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    SCOPED_TRACE(label->objectName().toStdString() + " " + label->text().toStdString());
    EXPECT_LE(TextWidth(*label, label->text()), label->contentsRect().width());
    for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == label || !other->isVisible() || other->geometry().contains(label->geometry()))
        continue;  // a frame around the label is no overlap
      EXPECT_FALSE(label->geometry().intersects(other->geometry()))
          << "runs into " << other->objectName().toStdString();
    }
  }
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    SCOPED_TRACE(button->text().toStdString());
    EXPECT_LE(TextWidth(*button, button->text()) + 8, button->width());
  }
  for (QComboBox* list : window.findChildren<QComboBox*>()) {
    if (!list->isVisible()) continue;  // the lists of the dialogs the window holds
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, list);
    for (int i = 0; i < list->count(); ++i) {
      SCOPED_TRACE(list->itemText(i).toStdString());
      EXPECT_LE(TextWidth(*list, list->itemText(i)), field.width());
    }
  }
}

TEST(Language, NoTextIsClippedInThePropertiesDialog) {
  WhenModal([](QWidget* modal) {
    if (modal != PropForm) return false;
    ExpectNothingClipped(*PropForm);
    PropForm->reject();
    return true;
  });
  PropForm->exec();
}

TEST(Language, NoTextIsClippedInTheMainWindow) { ExpectNothingClipped(*Form1); }

}  // namespace
}  // namespace brisklet::test
