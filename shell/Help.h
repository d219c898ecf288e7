// The help window: the program's help text, in Russian, in a read-only memo.
#pragma once

#include <QWidget>

class QPlainTextEdit;

class THelpForm : public QWidget {
  Q_OBJECT

 public:
  THelpForm();

  QPlainTextEdit* Memo1;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The help text's 28 lines, UTF-8, without their line breaks.
extern const char* const kHelpTextLines[28];

// Never assigned: every help window is made on its own by the help button.
extern THelpForm* HelpForm;
