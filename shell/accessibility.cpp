// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/accessibility.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "shell/Control.h"
#include "shell/translation.h"
#include "shell/video_conversion.h"
#include "util/visible_focus_style.h"

namespace brisklet {

namespace {

// What a screen reader says of each control of the main window, by its name.
struct ControlText {
  const char* ObjectName;
  const char* Name;
  const char* Description;
  const char* Key;  // nullptr: none
};
const ControlText kMainWindowTexts[] = {
    {"NewBtn", QT_TRANSLATE_NOOP("Brisklet", "New video"),
     QT_TRANSLATE_NOOP("Brisklet",
                       "Chooses the movie's file and properties and shows the frame window"),
     kNewVideoKey},
    {"RecBtn", QT_TRANSLATE_NOOP("Brisklet", "Record"),
     QT_TRANSLATE_NOOP("Brisklet", "Records what the frame window shows into the movie"),
     kRecordKey},
    {"PauseBtn", QT_TRANSLATE_NOOP("Brisklet", "Pause"),
     QT_TRANSLATE_NOOP("Brisklet", "Stops recording for a while; the movie stays open"), kPauseKey},
    {"StopBtn", QT_TRANSLATE_NOOP("Brisklet", "Stop"),
     QT_TRANSLATE_NOOP("Brisklet", "Ends the movie and closes its file"), kStopKey},
    {"Bright", QT_TRANSLATE_NOOP("Brisklet", "Brightness"),
     QT_TRANSLATE_NOOP("Brisklet", "The movie's brightness"), nullptr},
    {"Contr", QT_TRANSLATE_NOOP("Brisklet", "Contrast"),
     QT_TRANSLATE_NOOP("Brisklet", "The movie's contrast"), nullptr},
    {"Cth", QT_TRANSLATE_NOOP("Brisklet", "Compression level"),
     QT_TRANSLATE_NOOP("Brisklet",
                       "The higher, the more small changes are left out and the smaller the movie"),
     nullptr},
    {"SpeedButton1", QT_TRANSLATE_NOOP("Brisklet", "Help"),
     QT_TRANSLATE_NOOP("Brisklet", "Opens the help window"), kHelpKey},
    {"Image2", QT_TRANSLATE_NOOP("Brisklet", "Brightness"), "", nullptr},
    {"Image3", QT_TRANSLATE_NOOP("Brisklet", "Contrast"), "", nullptr},
    {"Image4", QT_TRANSLATE_NOOP("Brisklet", "Compression level"), "", nullptr},
    {"Pv", QT_TRANSLATE_NOOP("Brisklet", "Preview"),
     QT_TRANSLATE_NOOP("Brisklet",
                       "The picture as the phone will show it; the part that changed since the "
                       "last picture is outlined in blue"),
     nullptr},
};

// The keyboard's way through the main window, as the controls stand on it.
const char* const kMainWindowTabOrder[] = {"NewBtn", "RecBtn", "PauseBtn", "StopBtn",
                                           "Bright", "Contr",  "Cth",      "SpeedButton1"};

// Enter presses a focused speed button as Space does. And Record and Pause,
// which share one spot, hand the focus to each other when one gives way:
// otherwise Qt would pass it on to Stop, and the next Space meant for Pause
// would end the movie.
class SpeedButtonKeys final : public QObject {
 public:
  SpeedButtonKeys(QToolButton* record, QToolButton* pause)
      : QObject(record), record_(record), pause_(pause) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* button = qobject_cast<QToolButton*>(watched);  // none once it is being destroyed
    if (button == nullptr) return false;
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        button->click();
        return true;
      }
    } else if (event->type() == QEvent::Hide && button->hasFocus()) {
      QToolButton* twin = button == record_ ? pause_ : button == pause_ ? record_ : nullptr;
      if (twin && twin->isVisible() && twin->isEnabled()) twin->setFocus(Qt::OtherFocusReason);
    }
    return false;
  }

 private:
  QToolButton* record_;
  QToolButton* pause_;
};

QString Translated(const char* text) {
  return *text ? QCoreApplication::translate(kTextContext, text) : QString();
}

// A control's tooltip is its name, with its key where it has one.
void NameControl(QWidget& control, const ControlText& text) {
  const QString name = Translated(text.Name);
  control.setAccessibleName(name);
  control.setAccessibleDescription(Translated(text.Description));
  if (!control.toolTip().isEmpty()) control.setToolTip(name);
  if (text.Key == nullptr) return;
  const QKeySequence key(text.Key);
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) button->setShortcut(key);
  control.setToolTip(QStringLiteral("%1 (%2)").arg(name, key.toString(QKeySequence::NativeText)));
}

void MakeMainWindowAccessible(TForm1& form) {
  for (const ControlText& text : kMainWindowTexts) {
    if (auto* control = form.findChild<QWidget*>(text.ObjectName)) NameControl(*control, text);
  }
  auto* keys = new SpeedButtonKeys(form.RecBtn, form.PauseBtn);
  for (QToolButton* button : form.findChildren<QToolButton*>()) {
    // Tab only: a click leaves no focus behind on a button for Space to press again.
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(keys);
  }
  for (QSlider* bar : form.findChildren<QSlider*>()) bar->setFocusPolicy(Qt::StrongFocus);
  QWidget* previous = nullptr;
  for (const char* name : kMainWindowTabOrder) {
    auto* control = form.findChild<QWidget*>(name);
    if (previous && control) QWidget::setTabOrder(previous, control);
    if (control) previous = control;
  }
  // The preview's menu has no keyboard way in: its item gets a key of the window.
  form.Conversion->ConvertAct->setShortcut(QKeySequence(kConvertKey));
  form.addAction(form.Conversion->ConvertAct);
  // The status line keeps no name of its own, so that its name is its text
  // and a screen reader hears each new status.
  form.Info->setAccessibleDescription(Translated(QT_TRANSLATE_NOOP("Brisklet", "Status")));
}

}  // namespace

void MakeFormsAccessible() {
  if (!dynamic_cast<VisibleFocusStyle*>(QApplication::style())) {
    QApplication::setStyle(new VisibleFocusStyle);
  }
  if (Form1) MakeMainWindowAccessible(*Form1);
}

}  // namespace brisklet
