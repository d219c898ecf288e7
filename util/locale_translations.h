// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a window program in the user's language: Qt's own (the file
// dialogs' and message boxes' buttons) and the program's, where one of its
// translations fits the locale; English, the source text, otherwise.
// Header only: the window programs link Qt.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace brisklet {

// NAME_<language>.qm from FOLDER, for the user's locale, if there is one.
inline void InstallLocaleTranslator(const QString& name, const QString& folder) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(), name, "_", folder)) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

// After the application object, before the windows are made: the program's
// translations NAME_<language>.qm are in the resource FOLDER.
inline void InstallLocaleTranslations(const QString& name, const QString& folder) {
  InstallLocaleTranslator("qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  InstallLocaleTranslator(name, folder);
}

}  // namespace brisklet
