#include "shell/translation.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "shell/Control.h"
#include "shell/video_conversion.h"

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
};

QString Translated(const QString& english) {
  for (const char* text : kMainWindowTexts) {
    if (english == QLatin1String(text)) return QCoreApplication::translate(kTextContext, text);
  }
  return english;
}

QStringList Translated(const QStringList& english) {
  QStringList texts;
  for (const QString& text : english) texts << Translated(text);
  return texts;
}

void LoadTranslator(const QString& name, const QString& folder) {
  auto* translator = new QTranslator(qApp);
  if (translator->load(QLocale(), name, "_", folder)) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace

void InstallTranslations() {
  // Qt's own: the file dialogs' and message boxes' buttons.
  LoadTranslator("qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  LoadTranslator("brisklet", ":/i18n");
}

void TranslateMainWindow(TForm1& form) {
  form.FileDlg->setWindowTitle(Translated(form.FileDlg->windowTitle()));
  form.FileDlg->setNameFilters(Translated(form.FileDlg->nameFilters()));
  form.Info->setText(Translated(form.Info->text()));
  form.Conversion->ConvertAct->setText(Translated(form.Conversion->ConvertAct->text()));
  form.Conversion->VideoDlg->setWindowTitle(Translated(form.Conversion->VideoDlg->windowTitle()));
}

}  // namespace brisklet
