// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: the program's help text, in the user's language, in a
// read-only memo.
#pragma once

#include <QString>
#include <QWidget>

class QLocale;
class QPlainTextEdit;

class THelpForm : public QWidget {
  Q_OBJECT

 public:
  THelpForm();

  QPlainTextEdit* Memo1;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The original Russian help text's 28 lines, UTF-8, without their line breaks.
extern const char* const kHelpTextLines[28];

// The help for locale's language: Russian (the original text, then what this
// program adds), German, or English for any other.
QString HelpTextFor(const QLocale& locale);

// Never assigned: every help window is made on its own by the help button.
extern THelpForm* HelpForm;
