// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settings_store.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "shell/Control.h"
#include "shell/Prop.h"

namespace brisklet {

namespace {

constexpr char kMovieFolderKey[] = "movie/folder";
constexpr char kWidthKey[] = "movie/width";
constexpr char kHeightKey[] = "movie/height";
constexpr char kZoomKey[] = "movie/zoom";
constexpr char kDitherKey[] = "movie/dither";

// Stored by meaning rather than by the lists' shown texts, which follow the
// user's language; the names are brisklet-convert's option values.
const char* const kZoomValues[] = {"50", "100"};
const char* const kDitherValues[] = {"none", "ordered", "floyd-steinberg"};

// The same file as the screen cast's restore token.
QSettings ProgramSettings() { return QSettings("brisklet", "brisklet"); }

void ChooseText(QComboBox& list, const QString& text) {
  const int index = list.findText(text);
  if (index >= 0) list.setCurrentIndex(index);
}

template <size_t N>
void ChooseValue(QComboBox& list, const char* const (&values)[N], const QString& value) {
  for (size_t i = 0; i < N; ++i) {
    if (value == values[i] && static_cast<int>(i) < list.count()) list.setCurrentIndex(int(i));
  }
}

template <size_t N>
QString ValueOf(const QComboBox& list, const char* const (&values)[N]) {
  const int index = list.currentIndex();
  return index >= 0 && index < static_cast<int>(N) ? values[index] : QString();
}

void Restore(TForm1& form, TPropForm& properties) {
  QSettings settings = ProgramSettings();
  if (settings.status() != QSettings::NoError) return;
  const QString folder = settings.value(kMovieFolderKey).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) form.FileDlg->setDirectory(folder);
  ChooseText(*properties.W, settings.value(kWidthKey).toString());
  ChooseText(*properties.H, settings.value(kHeightKey).toString());
  ChooseValue(*properties.Z, kZoomValues, settings.value(kZoomKey).toString());
  ChooseValue(*properties.D, kDitherValues, settings.value(kDitherKey).toString());
}

// A file that could not be read is left as it is rather than written over.
void Store(const std::initializer_list<std::pair<const char*, QString>>& values) {
  QSettings settings = ProgramSettings();
  if (settings.status() != QSettings::NoError) return;
  for (const auto& [key, value] : values) {
    if (!value.isEmpty()) settings.setValue(key, value);
  }
  settings.sync();
}

}  // namespace

void RememberChoices(TForm1& form, TPropForm& properties) {
  Restore(form, properties);
  QFileDialog* dialog = form.FileDlg;
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog] {
    const QStringList files = dialog->selectedFiles();
    if (!files.isEmpty()) Store({{kMovieFolderKey, QFileInfo(files.first()).absolutePath()}});
  });
  TPropForm* dialogForm = &properties;
  QObject::connect(&properties, &QDialog::accepted, &properties, [dialogForm] {
    Store({{kWidthKey, dialogForm->W->currentText()},
           {kHeightKey, dialogForm->H->currentText()},
           {kZoomKey, ValueOf(*dialogForm->Z, kZoomValues)},
           {kDitherKey, ValueOf(*dialogForm->D, kDitherValues)}});
  });
}

}  // namespace brisklet
