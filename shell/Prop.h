// SPDX-License-Identifier: GPL-3.0-or-later
// The movie properties dialog: picture size, zoom and dithering method.
// Made once at start-up and shown at every New, so it keeps the last choices.
#pragma once

#include <QDialog>

#include "encoder/encoder_state.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TPropForm : public QDialog {
  Q_OBJECT

 public:
  TPropForm();

  // Components, in the order the dialog declares them.
  QComboBox* W;
  QPushButton* Button1;
  QPushButton* Button2;
  QFrame* Bevel1;
  QLabel* Label1;
  QComboBox* H;
  QLineEdit* FR;
  QSpinBox* UpDown1;
  QComboBox* D;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QComboBox* Z;
  QLabel* Label5;

  // The MovieParams of New, read from the choices.
  brisklet::MovieParams ChosenMovieParams() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void NameFields();  // accessible names, buddies and the Tab order
};

extern TPropForm* PropForm;
