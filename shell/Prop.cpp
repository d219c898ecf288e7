// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Prop.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "encoder/dither_methods.h"
#include "moviefile/movie_format.h"
#include "shell/Control.h"
#include "shell/fonts.h"
#include "shell/window_hints.h"

// Builds a fixed-size modal dialog and turns its choices into a MovieParams. The lists are filled
// from the encoder's limits and tables and start at the values of a default MovieParams.
// ChosenMovieParams reads width and height back as text, but zoom and dithering as row numbers
// into the same tables, so those rows must keep the table's order. The frame rate is only shown:
// its spin box is disabled and the result takes a constant code.
TPropForm* PropForm = nullptr;

namespace {

// The constructor's coordinates are counted in this fixed area: Bevel1 starts at 8 and is 217
// wide, which leaves 233 - 225 = 8 pixels at the right as well.
constexpr int kClientWidth = 233;
constexpr int kClientHeight = 182;
// What an unreadable width or height stands for.
constexpr int kFallbackWidth = brisklet::kMaxMovieWidth;
constexpr int kFallbackHeight = brisklet::kMaxMovieHeight;

// The allowed sizes from the smallest up, as the lists offer them.
QStringList Sizes(int smallest, int largest, int step) {
  QStringList sizes;
  // largest is offered only when whole steps lead to it: 8 to 20 by 8 gives 8 and 16. step must be
  // above zero or the loop would not end.
  for (int size = smallest; size <= largest; size += step) sizes << QString::number(size);
  return sizes;
}

QStringList ZoomPercents() {
  QStringList percents;
  for (const brisklet::MovieZoom& zoom : brisklet::kMovieZooms) percents << zoom.Percent;
  return percents;
}

// A factor that is not in the table gives an empty string.
QString ZoomPercent(int factor) {
  for (const brisklet::MovieZoom& zoom : brisklet::kMovieZooms)
    if (zoom.Factor == factor) return zoom.Percent;
  return {};
}

// The captions in the user's language; lupdate finds them here, since the
// table itself is the encoder's and knows no Qt.
[[maybe_unused]] const char* const kDitherCaptionsToTranslate[] = {
    QT_TRANSLATE_NOOP("TPropForm", "None"), QT_TRANSLATE_NOOP("TPropForm", "Ordered"),
    QT_TRANSLATE_NOOP("TPropForm", "Floyd-Steinberg")};

// One row for each table entry, in the table's order, whatever the language: the choice is read
// back by row, never by its translated caption.
QStringList DitherCaptions() {
  QStringList captions;
  for (const brisklet::DitherMethodName& method : brisklet::kDitherMethods)
    captions << TPropForm::tr(method.Caption);
  return captions;
}

// chosen must match an item exactly. The list is not editable, so setCurrentText ignores a text it
// does not find and the list stays at its first row.
QComboBox* MakeList(QWidget* parent, const char* name, const QRect& place, const QStringList& items,
                    const QString& chosen) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setGeometry(place);
  list->setEditable(false);
  list->addItems(items);
  list->setCurrentText(chosen);
  return list;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QPoint place, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(place);
  // Measured in the font inherited from the parent, so the dialog's font has to be set before its
  // labels are made.
  label->adjustSize();
  return label;
}

// The whole text must be a decimal number that fits an int: "96" gives 96, while "96x" or an empty
// text gives the fallback. The range is not checked here.
int DecimalOr(const QString& text, int fallback) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : fallback;
}

}  // namespace

TPropForm::TPropForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("PropForm");
  setWindowTitle(tr("Movie properties"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(brisklet::SansSerifFont());
  setModal(true);
  brisklet::AskForFrame(*this, brisklet::WindowFrameKind::FixedDialog);

  const brisklet::MovieParams defaults;
  W = MakeList(this, "W", {104, 16, 113, 21},
               Sizes(brisklet::kMinMovieWidth, brisklet::kMaxMovieWidth, brisklet::kMovieWidthStep),
               QString::number(defaults.W));
  Button1 = new QPushButton(tr("OK"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(40, 152, 75, 25);
  Button1->setDefault(true);
  Button2 = new QPushButton(tr("Cancel"), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(120, 152, 75, 25);
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setGeometry(8, 8, 217, 137);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel1->lower();  // it frames the fields and must not cover them
  Label1 = MakeLabel(this, "Label1", {16, 20}, tr("Width"));
  H = MakeList(
      this, "H", {104, 40, 113, 21},
      Sizes(brisklet::kMinMovieHeight, brisklet::kMaxMovieHeight, brisklet::kMovieHeightStep),
      QString::number(defaults.H));
  FR = new QLineEdit("15", this);
  FR->setObjectName("FR");
  FR->setGeometry(104, 88, 97, 21);
  FR->setReadOnly(true);
  UpDown1 = new QSpinBox(this);
  UpDown1->setObjectName("UpDown1");
  // Stands right against FR, which ends at 104 + 97 = 201, so that the two look like one field.
  UpDown1->setGeometry(201, 88, 15, 21);
  UpDown1->setRange(4, 15);
  UpDown1->setValue(15);
  UpDown1->setEnabled(false);
  // Connected after setValue, so the first text of FR is its own "15"; the two starting values
  // have to be kept equal by hand.
  connect(UpDown1, &QSpinBox::valueChanged, FR,
          [this](int rate) { FR->setText(QString::number(rate)); });
  D = MakeList(this, "D", {104, 112, 113, 21}, DitherCaptions(),
               TPropForm::tr(brisklet::DitherMethodCaption(defaults.DitherMethod)));
  Label2 = MakeLabel(this, "Label2", {16, 44}, tr("Height"));
  Label3 = MakeLabel(this, "Label3", {16, 92}, tr("Frame rate"));
  Label4 = MakeLabel(this, "Label4", {16, 116}, tr("Dithering method"));
  Z = MakeList(this, "Z", {104, 64, 113, 21}, ZoomPercents(), ZoomPercent(defaults.ZoomFactor));
  Label5 = MakeLabel(this, "Label5", {16, 68}, tr("Zoom"));

  // Needs the fields, labels and buttons to exist, so it comes after the last of them.
  NameFields();

  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  // Cancel only hides the dialog: the lists keep what was picked and show it again next time.
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TPropForm::NameFields() {
  // Each label names its field for a screen reader; Tab goes down the fields
  // as they stand, then to OK and Cancel.
  const std::pair<QLabel*, QWidget*> labelled[] = {
      {Label1, W}, {Label2, H}, {Label5, Z}, {Label3, FR}, {Label4, D}};
  QWidget* previous = nullptr;
  for (const auto& [label, field] : labelled) {
    label->setBuddy(field);
    field->setAccessibleName(label->text());
    // Each call links one pair, so the chain grows in table order: W to H, H to Z, Z to FR, FR to
    // D.
    if (previous) setTabOrder(previous, field);
    previous = field;
  }
  // A label has one buddy, and Label3's is FR; the spin box borrows only the name.
  UpDown1->setAccessibleName(Label3->text());
  // D ends the table above; a field added after it must take its place here.
  setTabOrder(D, Button1);
  setTabOrder(Button1, Button2);
}

brisklet::MovieParams TPropForm::ChosenMovieParams() const {
  brisklet::MovieParams params;
  const int zoom = Z->currentIndex();
  // currentIndex is -1 when no row is chosen, which must not reach the table as an index.
  params.ZoomFactor = zoom < 0 ? 1 : brisklet::kMovieZooms[zoom].Factor;
  params.W = DecimalOr(W->currentText(), kFallbackWidth);
  params.H = DecimalOr(H->currentText(), kFallbackHeight);
  params.FrameDelayCode = brisklet::kFrameDelayCode;
  const int dither = D->currentIndex();
  params.DitherMethod =
      dither < 0 ? brisklet::kDitherFloydSteinberg : brisklet::kDitherMethods[dither].Id;
  return params;
}

void TPropForm::showEvent(QShowEvent* event) {
  // Tied to the main window, so that the window manager keeps the two
  // together, the dialog above it.
  if (Form1 && Form1->windowHandle() && windowHandle()) {
    windowHandle()->setTransientParent(Form1->windowHandle());
  }
  // Centred on the screen at every showing.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect place = frameGeometry();
    // The available area leaves out panels and docks. With 1920 by 1040 pixels from (0, 0) the
    // centre is (959, 519), and a frame of 233 by 182 gets its top-left at (843, 429).
    place.moveCenter(screen->availableGeometry().center());
    brisklet::PlaceOnItsScreen(*this, place.topLeft());
  }
  QDialog::showEvent(event);
}

void TPropForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The modal dialog holds the main window: minimised, it could not be
  // answered and the program would take no more clicks.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // Put off until control is back in the event loop, so that the window's state is not changed
    // again from inside its own change event. With this as context, the call is dropped if the
    // dialog is destroyed first.
    QTimer::singleShot(0, this, [this] {
      // By now the dialog may have been closed or restored, and then must be left alone.
      if (!isVisible() || !isMinimized()) return;
      brisklet::BringBack(*this);
      raise();
      activateWindow();
    });
  }
}
