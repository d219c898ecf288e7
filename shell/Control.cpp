// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Control.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <exception>

#include "capture/frame_source.h"
#include "convert/output_file.h"
#include "encoder/encoder.h"
#include "moviefile/movie_format.h"
#include "shell/Frame.h"
#include "shell/Help.h"
#include "shell/Prop.h"
#include "shell/fonts.h"
#include "shell/frame_hole.h"
#include "shell/timer_recording.h"
#include "shell/video_conversion.h"
#include "shell/window_hints.h"

TForm1* Form1 = nullptr;

namespace {

constexpr char kCaption[] = "Brisklet Converter for SL45i";
constexpr int kClientWidth = 284;
constexpr int kClientHeight = 128;
constexpr QPoint kFirstPlace(508, 111);
const QColor kBackground(216, 232, 240);  // the pale blue 15788248 (0xF0E8D8, blue green red)
const QColor kInfoColor(0, 0, 128);       // navy
const QColor kOutlineColor(128, 128, 255);

constexpr char kFileDlgTitle[] = "New video";
constexpr char kFileDlgDefaultSuffix[] = "mvi";
const QStringList kFileDlgFilters = {"Brisklet files (*.mvi)", "All files (*.*)"};
constexpr char kInfoStartCaption[] = "Ready";

constexpr int kExposureBarMax = 1024;
constexpr int kExposureBarTicks = 64;
constexpr int kExposureBarStart = 512;
constexpr int kCompressionBarMax = 128;
constexpr int kCompressionBarTicks = 8;

// The save dialog of New: like the system's, it refuses a name in a folder
// that does not exist instead of handing it on.
class TSaveDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !QFileInfo(files.first()).isDir() &&
        !QFileInfo(files.first()).absoluteDir().exists()) {
      QMessageBox::warning(this, windowTitle(),
                           QCoreApplication::translate("Brisklet", "The path does not exist:\n%1")
                               .arg(files.first()));
      return;
    }
    QFileDialog::accept();
  }
};

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QRect& place,
                             const QIcon& glyph, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setGeometry(place);
  button->setAutoRaise(true);  // flat until the mouse is over it
  button->setIcon(glyph);
  button->setIconSize(QSize(16, 16));
  button->setToolTip(hint);
  button->setFocusPolicy(Qt::NoFocus);  // until MakeFormsAccessible gives the keyboard its way
  return button;
}

QIcon Glyph(const char* file, const char* disabledFile = nullptr) {
  QIcon icon(QStringLiteral(":/brisklet/icons/%1").arg(file));
  if (disabledFile) {
    icon.addFile(QStringLiteral(":/brisklet/icons/%1").arg(disabledFile), QSize(), QIcon::Disabled);
  }
  return icon;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, const QRect& place, int max, int tickEvery,
                      int start, const char* hint) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(name);
  bar->setGeometry(place);
  bar->setRange(0, max);
  bar->setTickInterval(tickEvery);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setPageStep(tickEvery);
  bar->setValue(start);
  bar->setToolTip(hint);
  bar->setFocusPolicy(Qt::ClickFocus);  // until MakeFormsAccessible gives the keyboard its way
  return bar;
}

QLabel* MakeBarIcon(QWidget* parent, const char* name, const QRect& place, const char* file) {
  auto* image = new QLabel(parent);
  image->setObjectName(name);
  image->setGeometry(place);
  image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image->setPixmap(Glyph(file).pixmap(QSize(16, 16), parent->devicePixelRatioF()));
  return image;
}

}  // namespace

TForm1::TForm1()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      Encoder(std::make_unique<brisklet::EncoderState>()),
      Recorder(std::make_unique<brisklet::TimerRecording>(*this)) {
  setObjectName("Form1");
  setWindowTitle(kCaption);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(brisklet::SansSerifFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBackground);
  setPalette(palette);
  setAutoFillBackground(true);
  brisklet::AskForFrame(*this, brisklet::WindowFrameKind::FixedDialog);
  brisklet::PlaceOnItsScreen(*this, kFirstPlace);

  NewBtn = MakeSpeedButton(this, "NewBtn", {8, 104, 25, 22}, Glyph("new.svg"), "New video");
  RecBtn = MakeSpeedButton(this, "RecBtn", {32, 104, 57, 22},
                           Glyph("record.svg", "record-disabled.svg"), "Record");
  StopBtn = MakeSpeedButton(this, "StopBtn", {88, 104, 25, 22}, Glyph("stop.svg"), "Stop");
  Bright = MakeTrackBar(this, "Bright", {136, 8, 145, 30}, kExposureBarMax, kExposureBarTicks,
                        kExposureBarStart, "Brightness");
  Contr = MakeTrackBar(this, "Contr", {136, 40, 145, 30}, kExposureBarMax, kExposureBarTicks,
                       kExposureBarStart, "Contrast");
  Cth = MakeTrackBar(this, "Cth", {136, 70, 145, 30}, kCompressionBarMax, kCompressionBarTicks, 0,
                     "Compression level");
  // Record and Pause share one spot and are never shown together.
  PauseBtn = MakeSpeedButton(this, "PauseBtn", {32, 104, 57, 22}, Glyph("pause.svg"), "Pause");
  ShowButtons();
  Image2 = MakeBarIcon(this, "Image2", {120, 10, 17, 17}, "brightness.svg");
  Image3 = MakeBarIcon(this, "Image3", {120, 42, 17, 17}, "contrast.svg");
  Image4 = MakeBarIcon(this, "Image4", {120, 74, 17, 17}, "compression.svg");

  FileDlg = new TSaveDialog(this, kFileDlgTitle);
  FileDlg->setObjectName("FileDlg");
  FileDlg->setAcceptMode(QFileDialog::AcceptSave);
  FileDlg->setFileMode(QFileDialog::AnyFile);
  FileDlg->setNameFilters(kFileDlgFilters);
  FileDlg->setDefaultSuffix(kFileDlgDefaultSuffix);
  FileDlg->setSizeGripEnabled(true);
  // The overwrite question is asked by the dialog: DontConfirmOverwrite stays off.
  FileDlg->setOption(QFileDialog::DontUseNativeDialog);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(50);

  Pv = new QLabel(this);
  Pv->setObjectName("Pv");
  Pv->setGeometry(8, 8, 105, 89);
  Pv->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Pv->setLineWidth(1);
  Pv->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette pvPalette = Pv->palette();
  pvPalette.setColor(QPalette::Window, Qt::white);
  Pv->setPalette(pvPalette);
  Pv->setAutoFillBackground(true);

  SpeedButton1 = MakeSpeedButton(this, "SpeedButton1", {259, 104, 23, 22},
                                 Glyph("help.svg", "help-disabled.svg"), "Help");

  Info = new QLabel(kInfoStartCaption, this);
  Info->setObjectName("Info");
  Info->setGeometry(117, 110, 140, 15);
  Info->setAlignment(Qt::AlignCenter);
  Info->setFont(brisklet::TerminalFont());
  QPalette infoPalette = Info->palette();
  infoPalette.setColor(QPalette::WindowText, kInfoColor);
  Info->setPalette(infoPalette);

  connect(NewBtn, &QToolButton::clicked, this, &TForm1::NewBtnClick);
  connect(RecBtn, &QToolButton::clicked, this, &TForm1::RecBtnClick);
  connect(PauseBtn, &QToolButton::clicked, this, &TForm1::PauseBtnClick);
  connect(StopBtn, &QToolButton::clicked, this, &TForm1::StopBtnClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  // Connected after the start positions are set: the exposure keeps its
  // program-start values until the user moves a bar.
  connect(Bright, &QSlider::valueChanged, this, &TForm1::BrightChange);
  connect(Contr, &QSlider::valueChanged, this, &TForm1::BrightChange);

  Conversion = new brisklet::VideoConversion(*this);
}

TForm1::~TForm1() {
  delete Conversion;  // ends a conversion while the buttons still stand
  CloseMovieFile(Encoder->Writer);
}

void TForm1::SetFrameSource(std::unique_ptr<brisklet::FrameSource> source) {
  Source = std::move(source);
}

brisklet::WindowState TForm1::WindowStateNow() const {
  return Driver ? Driver->State() : brisklet::WindowState::Idle;
}

void TForm1::ShowButtons() {
  const brisklet::MovieButtons shown = brisklet::ButtonsOf(WindowStateNow());
  NewBtn->setEnabled(shown.NewEnabled);
  RecBtn->setEnabled(shown.RecEnabled);
  PauseBtn->setEnabled(shown.PauseEnabled);
  // Record and Pause share a spot: the one coming up is shown before the
  // other hides, so that a focused button hands its focus to it.
  if (shown.RecVisible) RecBtn->show();
  if (shown.PauseVisible) PauseBtn->show();
  if (!shown.RecVisible) RecBtn->hide();
  if (!shown.PauseVisible) PauseBtn->hide();
  StopBtn->setEnabled(shown.StopEnabled);
}

void TForm1::DriveMovie(brisklet::MovieDriver& driver) {
  Driver = &driver;
  ShowButtons();
}

void TForm1::MovieEnded() {
  Driver = nullptr;
  // The screen is shared only while a movie runs; the next New asks again,
  // and the portal's kept answer spares the user its chooser.
  if (Source && Source->SharesTheScreen()) Source.reset();
  ShowButtons();
  if (CloseWhenEnded) close();
}

void TForm1::ShowError(const QString& message) {
  QMessageBox::critical(this, QCoreApplication::translate("Brisklet", "Error"), message,
                        QMessageBox::Ok);
}

QString TForm1::RunFileDlg() {
  if (FileDlgAnswer) return FileDlgAnswer();
  if (FileDlg->exec() == QDialog::Accepted && !FileDlg->selectedFiles().isEmpty()) {
    return FileDlg->selectedFiles().first();
  }
  return {};
}

QString TForm1::ChooseMovieFile() {
  const QString path = RunFileDlg();
  if (path.isEmpty()) return {};
  // Before anything is opened: a movie written into a pipe would wait for a
  // reader that may never come, with the window waiting on it.
  const brisklet::Result<> file =
      brisklet::CheckOutputIsAFile(QFile::encodeName(path).toStdString());
  if (!file) {
    ShowError(QString::fromStdString(file.Error()));
    return {};
  }
  return path;
}

void TForm1::NewBtnClick() {
  const QString path = ChooseMovieFile();
  if (path.isEmpty()) return;
  if (PropForm->exec() != QDialog::Accepted) return;
  try {
    StartMovie(path);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// New once both dialogs have said yes: the grab, the movie file and its
// header, the frame window, then the ticks, paused.
bool TForm1::StartMovie(const QString& path) {
  // The grab first: a screen cast the user refuses makes no movie file.
  if (!Source) {
    MakeSourceThenStart(path);
    return false;
  }
  brisklet::MovieStatus status =
      brisklet::CreateMovieFile(Encoder->Writer, QFile::encodeName(path).constData());
  if (status != brisklet::MovieStatus::Ok) {
    ShowError(QString::fromUtf8(brisklet::to_string(status)));
    return false;
  }
  // The name was looked at before the properties were asked; a pipe that
  // took it since would keep the window waiting in write.
  if (const brisklet::Result<> file = brisklet::CheckOpenedOutputIsAFile(
          Encoder->Writer.Handle, QFile::encodeName(path).toStdString());
      !file) {
    brisklet::CloseMovieFile(Encoder->Writer);
    ShowError(QString::fromStdString(file.Error()));
    return false;
  }
  const brisklet::MovieParams params = PropForm->ChosenMovieParams();
  status = brisklet::WriteMovieHeader(Encoder->Writer, params.W, params.H, params.FrameDelayCode);
  if (status != brisklet::MovieStatus::Ok) {
    // A file without its header is no movie: remove it before anything starts.
    brisklet::DiscardMovieFile(Encoder->Writer, QFile::encodeName(path).constData());
    ShowError(QString::fromUtf8(brisklet::to_string(status)));
    return false;
  }
  FrameForm->SetMovieSize(params.W, params.H, params.ZoomFactor);
  brisklet::BeginMovie(*Encoder, params);
  FrameForm->ShowForMovie();
  ClearPreview();  // the last movie's picture goes; the next tick draws the new one

  Recorder->Start(brisklet::TickMilliseconds(params.FrameDelayCode));
  DriveMovie(*Recorder);
  return true;
}

void TForm1::RecBtnClick() {
  if (Driver) Driver->Record();
  ShowButtons();
}

void TForm1::PauseBtnClick() {
  if (Driver) Driver->Pause();
  ShowButtons();
}

void TForm1::StopBtnClick() {
  if (Driver) Driver->Stop();  // a conversion's worker tells MovieEnded later
  ShowButtons();
}

void TForm1::SpeedButton1Click() {
  // No owner and no reference kept: every click opens one more.
  (new THelpForm())->show();
}

void TForm1::BrightChange() {
  BarsMoved = true;
  brisklet::BrightChange(*Encoder, Bright->value(), Contr->value());
}

void TForm1::Timer1Timer() {
  const brisklet::TickStatus status = brisklet::FrameTick(*Encoder, Cth->value(), *Source, *this);
  if (status == brisklet::TickStatus::CannotWriteFile ||
      status == brisklet::TickStatus::MovieFull) {
    // The file keeps its whole records; the movie cannot go on without its file.
    const brisklet::MovieStatus fault = Encoder->Writer.Fault;
    StopBtnClick();
    ShowError(QString::fromUtf8(brisklet::to_string(fault)));
  } else if (status == brisklet::TickStatus::CannotGrab) {
    StopForLostScreen();
  } else if (status == brisklet::TickStatus::NoPicture) {
    ShowStatus(brisklet::kOutsideTheSharedScreen);
  }
}

void TForm1::MakeSourceThenStart(const QString& path) {
  // The portal may answer later: one New at a time until it has.
  NewBtn->setEnabled(false);
  brisklet::MakeFrameSource(
      brisklet::HoleOf(*FrameForm),
      [this, path](brisklet::Result<std::unique_ptr<brisklet::FrameSource>> made) {
        NewBtn->setEnabled(true);
        Source = made ? std::move(*made) : nullptr;
        if (!made) {
          ShowError(QString::fromStdString(made.Error()));
          return;
        }
        try {
          StartMovie(path);
        } catch (const std::exception& e) {
          ShowError(QString::fromUtf8(e.what()));
        }
      });
}

void TForm1::StopForLostScreen() {
  // The file keeps its whole records. The grab is given up: the next New
  // asks for the screen again.
  StopBtnClick();
  Source.reset();
  ShowError(QString::fromUtf8(brisklet::kCannotCaptureScreen));
}

void TForm1::DrawPreview(const brisklet::EncoderState& state) {
  DrawPreviewPicture(state.PreviewImage, state.Params.W, state.Params.H, state.ChangeRect);
}

void TForm1::DrawPreviewPicture(const uint8_t* previewImage, int w, int h,
                                const brisklet::Rect& rect) {
  // Centred by the panel's outer size, placed in its client area: the canvas
  // that sits inside the border.
  const int x0 = (Pv->width() - w) >> 1;
  const int y0 = (Pv->height() - h) >> 1;
  if (PvCanvas.isNull() || x0 < 0 || y0 < 0 || x0 + w > PvCanvas.width() ||
      y0 + h > PvCanvas.height()) {
    return;
  }
  const uint8_t* gray = previewImage;  // three equal bytes a pixel
  for (int r = 0; r < h; ++r) {
    auto* line = reinterpret_cast<QRgb*>(PvCanvas.scanLine(y0 + r)) + x0;
    for (int c = 0; c < w; ++c, gray += 3) line[c] = qRgb(*gray, *gray, *gray);
  }
  // One pixel wide, on the first and last column and row of ChangeRect.
  if (rect.Width > 0 && rect.Height > 0) {
    const QRgb outline = kOutlineColor.rgb();
    const int left = x0 + rect.Left, top = y0 + rect.Top;
    const int right = left + rect.Width - 1, bottom = top + rect.Height - 1;
    auto* topLine = reinterpret_cast<QRgb*>(PvCanvas.scanLine(top));
    auto* bottomLine = reinterpret_cast<QRgb*>(PvCanvas.scanLine(bottom));
    for (int x = left; x <= right; ++x) topLine[x] = bottomLine[x] = outline;
    for (int y = top; y <= bottom; ++y) {
      auto* line = reinterpret_cast<QRgb*>(PvCanvas.scanLine(y));
      line[left] = line[right] = outline;
    }
  }
  Pv->setPixmap(QPixmap::fromImage(PvCanvas));
  Pv->repaint();
}

void TForm1::ClearPreview() {
  PvCanvas = QImage(Pv->contentsRect().size(), QImage::Format_RGB32);
  PvCanvas.fill(Qt::white);
  Pv->clear();
  Pv->repaint();
}

void TForm1::ShowStatus(const char* statusText) {
  Info->setText(QString::fromLatin1(statusText));
  Info->repaint();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing the main window during a movie stops it first, so the file ends
  // on a whole record and is closed; then the program ends, help windows too.
  if (Driver) StopBtnClick();
  if (Driver) {
    // A conversion's worker closes its movie on its own thread, which may
    // take long (a pipe without a writer): the window stays, the GUI goes on,
    // and MovieEnded closes it again.
    CloseWhenEnded = true;
    event->ignore();
    return;
  }
  CloseWhenEnded = false;
  event->accept();
  QApplication::quit();
}
