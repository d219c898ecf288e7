// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settings_store.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "encoder/dither_methods.h"
#include "moviefile/movie_format.h"
#include "shell/Control.h"
#include "shell/Prop.h"

namespace brisklet {

namespace {

// Renaming a key loses the choice users have stored under it.
constexpr char kMovieFolderKey[] = "movie/folder";
constexpr char kWidthKey[] = "movie/width";
constexpr char kHeightKey[] = "movie/height";
constexpr char kZoomKey[] = "movie/zoom";
constexpr char kDitherKey[] = "movie/dither";

// Stored by meaning rather than by the lists' shown texts, which follow the
// user's language; the names are brisklet-convert's option values ("50",
// "floyd-steinberg"), in the order the properties dialog lists them.
QStringList ZoomValues() {
  QStringList values;
  for (const MovieZoom& zoom : kMovieZooms) values << QString(zoom.Percent).remove('%');
  return values;
}

QStringList DitherValues() {
  QStringList values;
  for (const DitherMethodName& method : kDitherMethods) values << method.Name;
  return values;
}

// The same file as the screen cast's restore token.
QSettings ProgramSettings() { return QSettings("brisklet", "brisklet"); }

// A text that is not in the list, such as one from an older settings file, leaves the selection
// alone.
void ChooseText(QComboBox& list, const QString& text) {
  const int index = list.findText(text);
  if (index >= 0) list.setCurrentIndex(index);
}

// Goes by position: the third of values selects item 2, so values must keep the list's order. An
// unknown value, or one past the list's end, changes nothing.
void ChooseValue(QComboBox& list, const QStringList& values, const QString& value) {
  const int index = static_cast<int>(values.indexOf(value));
  if (index >= 0 && index < list.count()) list.setCurrentIndex(index);
}

// The way back from ChooseValue. With nothing selected the index is -1 and the result empty, which
// Store passes over.
QString ValueOf(const QComboBox& list, const QStringList& values) {
  const int index = list.currentIndex();
  return index >= 0 && index < values.size() ? values[index] : QString();
}

void Restore(TForm1& form, TPropForm& properties) {
  QSettings settings = ProgramSettings();
  if (settings.status() != QSettings::NoError) return;
  const QString folder = settings.value(kMovieFolderKey).toString();
  // A folder that has since been removed or unmounted is ignored, and the dialog keeps its own.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) form.FileDlg->setDirectory(folder);
  ChooseText(*properties.W, settings.value(kWidthKey).toString());
  ChooseText(*properties.H, settings.value(kHeightKey).toString());
  ChooseValue(*properties.Z, ZoomValues(), settings.value(kZoomKey).toString());
  ChooseValue(*properties.D, DitherValues(), settings.value(kDitherKey).toString());
}

// A file that could not be read is left as it is rather than written over.
void Store(const std::initializer_list<std::pair<const char*, QString>>& values) {
  QSettings settings = ProgramSettings();
  if (settings.status() != QSettings::NoError) return;
  for (const auto& [key, value] : values) {
    // An empty value does not erase the one stored earlier.
    if (!value.isEmpty()) settings.setValue(key, value);
  }
  settings.sync();
}

}  // namespace

// Call it once for a pair of windows: each call connects the handlers again. The stored choices
// are put in place before either handler is connected.
void RememberChoices(TForm1& form, TPropForm& properties) {
  Restore(form, properties);
  QFileDialog* dialog = form.FileDlg;
  // The dialog is also the connection's context, so the handler goes with it and its captured
  // pointer cannot outlive it.
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog] {
    const QStringList files = dialog->selectedFiles();
    // Only the folder is kept: "/videos/trip.avi" stores "/videos".
    if (!files.isEmpty()) Store({{kMovieFolderKey, QFileInfo(files.first()).absolutePath()}});
  });
  TPropForm* dialogForm = &properties;
  // Only an accepted dialog stores its choices; a cancelled one leaves the settings as they were.
  // Width and height are stored as shown, since Restore finds them again by text, while zoom and
  // dither go through their value lists.
  QObject::connect(&properties, &QDialog::accepted, &properties, [dialogForm] {
    Store({{kWidthKey, dialogForm->W->currentText()},
           {kHeightKey, dialogForm->H->currentText()},
           {kZoomKey, ValueOf(*dialogForm->Z, ZoomValues())},
           {kDitherKey, ValueOf(*dialogForm->D, DitherValues())}});
  });
}

}  // namespace brisklet
