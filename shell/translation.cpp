// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/translation.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>

#include "shell/Control.h"
#include "shell/video_conversion.h"
#include "util/locale_translations.h"

namespace brisklet {

namespace {

// The main window's texts that its form sets in English, by what it sets.
const char* const kMainWindowTexts[] = {
    QT_TRANSLATE_NOOP("Brisklet", "New video"),
    QT_TRANSLATE_NOOP("Brisklet", "Brisklet files (*.mvi)"),
    QT_TRANSLATE_NOOP("Brisklet", "All files (*.*)"),
    QT_TRANSLATE_NOOP("Brisklet", "Ready"),
    QT_TRANSLATE_NOOP("Brisklet", "Convert a video file..."),
    QT_TRANSLATE_NOOP("Brisklet", "Convert a video file"),
    QT_TRANSLATE_NOOP("Brisklet",
                      "Video files (*.mp4 *.m4v *.mkv *.webm *.mov *.avi *.mpg *.mpeg "
                      "*.ts *.ogv *.wmv *.flv)"),
    QT_TRANSLATE_NOOP("Brisklet", "All files (*)"),
};

// Looks the text up in the table by exact comparison. QT_TRANSLATE_NOOP only marks the entries for
// extraction; the translation itself happens here, with the table's literal as the key.
QString Translated(const QString& english) {
  for (const char* text : kMainWindowTexts) {
    if (english == QLatin1String(text)) return QCoreApplication::translate(kTextContext, text);
  }
  // A text outside the table, such as one already translated, comes back as it is.
  return english;
}

// Keeps the order and the number of the texts, so each file filter stays in its place.
QStringList Translated(const QStringList& english) {
  QStringList texts;
  for (const QString& text : english) texts << Translated(text);
  return texts;
}

}  // namespace

void InstallTranslations() { InstallLocaleTranslations("brisklet", ":/i18n"); }

// Reads each text back from its widget and replaces it. A text reworded where the widget is set up
// must be reworded in the table too, or it stays English.
void TranslateMainWindow(TForm1& form) {
  form.FileDlg->setWindowTitle(Translated(form.FileDlg->windowTitle()));
  form.FileDlg->setNameFilters(Translated(form.FileDlg->nameFilters()));
  form.Info->setText(Translated(form.Info->text()));
  form.Conversion->ConvertAct->setText(Translated(form.Conversion->ConvertAct->text()));
  form.Conversion->VideoDlg->setWindowTitle(Translated(form.Conversion->VideoDlg->windowTitle()));
  form.Conversion->VideoDlg->setNameFilters(Translated(form.Conversion->VideoDlg->nameFilters()));
}

}  // namespace brisklet
