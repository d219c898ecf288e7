// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/player_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "moviefile/movie_format.h"
#include "util/locale_translations.h"
#include "util/visible_focus_style.h"

namespace brisklet {

namespace {

// Often enough that a 21 ms subframe is never missed by much.
constexpr int kTimerMs = 4;

// An IndexedImage packs its rows tightly, while QImage pads each scan line to a multiple of four
// bytes, so the rows are copied one at a time. A picture 5 pixels wide takes 5 bytes a row in the
// source and 8 in the QImage.
QImage ToQImage(const IndexedImage& image, const Palette& palette) {
  QImage q(image.Width, image.Height, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (const Rgb& c : palette) table.push_back(qRgb(c.R, c.G, c.B));
  q.setColorTable(table);
  for (int y = 0; y < image.Height; ++y) {
    std::copy_n(image.Pixels.data() + static_cast<size_t>(y) * image.Width, image.Width,
                q.scanLine(y));
  }
  return q;
}

}  // namespace

MoviePlayerWindow::MoviePlayerWindow(const MovieContents& movie, const PlayerOptions& options)
    : movie_(movie),
      options_(options),
      recordMs_(RecordMilliseconds(movie.Header.FrameDelayCode)),
      tickMs_(TickMilliseconds(movie.Header.FrameDelayCode)),
      blended_(options.StartBlended) {
  setWindowTitle(options.Title.empty() ? QStringLiteral("brisklet-mvi play")
                                       : QString::fromStdString(options.Title));
  setWindowIcon(QIcon::fromTheme(QStringLiteral("brisklet"),
                                 QIcon(QStringLiteral(":/brisklet-mvi/brisklet.svg"))));
  picture_ = new QLabel;
  picture_->setAlignment(Qt::AlignCenter);
  counter_ = new QLabel;
  playButton_ = new QPushButton(tr("Play"));
  auto* back = new QPushButton(tr("Back"));
  auto* step = new QPushButton(tr("Step"));
  mode_ = new QComboBox;
  mode_->addItems({tr("Flicker"), tr("Blend")});
  mode_->setCurrentIndex(blended_ ? 1 : 0);
  outline_ = new QCheckBox(tr("Outline"));
  outline_->setChecked(options.Render.Outline);
  zoom_ = new QSpinBox;
  // The range is set before the value, because a spin box clamps a new value to the range it has
  // at that moment.
  zoom_->setRange(1, kMaxScale);
  zoom_->setValue(options.Render.Scale);
  zoom_->setSuffix("x");

  auto* zoomLabel = new QLabel(tr("Zoom"));
  zoomLabel->setBuddy(zoom_);
  NameControls(back, step);

  auto* controls = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{playButton_, back, step, mode_, outline_,
                                                    zoomLabel, zoom_}) {
    controls->addWidget(w);
  }
  controls->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_, 1);
  layout->addLayout(controls);
  layout->addWidget(counter_);

  // The signals are connected only after the controls hold their starting values, so that setting
  // those up does not call SetBlended, SetZoom or OnTimer before the canvas and the clock have
  // started.
  connect(playButton_, &QPushButton::clicked, this, [this] { TogglePlay(); });
  connect(step, &QPushButton::clicked, this, [this] { Step(); });
  connect(back, &QPushButton::clicked, this, [this] { StepBack(); });
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) { SetBlended(i == 1); });
  connect(outline_, &QCheckBox::toggled, this, [this](bool on) {
    options_.Render.Outline = on;
    // Show is given -1 for the blended picture and 0 or more for a subframe. -2 matches neither,
    // so the next Show composes the picture again even if the subframe is the same.
    shownSubframe_ = -2;
    OnTimer();
  });
  connect(zoom_, &QSpinBox::valueChanged, this, [this](int z) { SetZoom(z); });

  const bool any = !movie_.Records.empty();
  for (QWidget* w : std::initializer_list<QWidget*>{playButton_, back, step}) w->setEnabled(any);
  // An empty movie gets a started canvas too, since Show composes from it whether or not there are
  // records.
  StartCanvas(canvas_, movie_.Header);
  // The seek goes before TogglePlay, which takes its starting time from record_.
  if (any) SeekRecord(0);
  if (any && options.StartPlaying) TogglePlay();
  // OnTimer reads this clock, so it starts before the first call. The direct call below draws the
  // first picture without waiting for a timeout.
  flickerClock_.start();
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
  timer_.start(kTimerMs);
  OnTimer();
}

void MoviePlayerWindow::NameControls(QPushButton* back, QPushButton* step) {
  picture_->setAccessibleName(tr("Movie"));
  picture_->setAccessibleDescription(
      tr("The movie's picture as the phone's display shows it, record by record"));
  counter_->setAccessibleDescription(tr("Record counter"));  // its name is its text
  playButton_->setAccessibleDescription(tr("Plays or pauses the movie (Space)"));
  back->setAccessibleDescription(tr("The record before, paused (Left)"));
  step->setAccessibleDescription(tr("The next record, paused (Right)"));
  playButton_->setToolTip(tr("Play or pause (Space)"));
  back->setToolTip(tr("The record before (Left)"));
  step->setToolTip(tr("The next record (Right)"));
  mode_->setAccessibleName(tr("Display"));
  zoom_->setAccessibleName(tr("Zoom"));
  // Tab reaches the buttons, a click leaves no focus on them: Space then
  // presses the button that shows the focus, or plays when none has it.
  for (QPushButton* button : {playButton_, back, step}) button->setFocusPolicy(Qt::TabFocus);
}

void MoviePlayerWindow::keyPressEvent(QKeyEvent* event) {
  // Keys that the focused control leaves alone arrive here.
  switch (event->key()) {
    case Qt::Key_Space:
      TogglePlay();
      break;
    case Qt::Key_Right:
      Step();
      break;
    case Qt::Key_Left:
      StepBack();
      break;
    default:
      // Other keys go to the base class, and the return keeps them from being accepted here.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

// Each tick holds two subframes, an even one for the First share of its time and an odd one for
// the rest. With ticks of 63 ms and weights 2 to 1, firstMs is 42: phase 100 is 37 ms into tick 1
// and gives subframe 2, phase 110 is 47 ms in and gives 3. tickMs and the sum of the weights must
// not be zero.
int MoviePlayerWindow::SubframeAt(int64_t phaseMs, int tickMs, const SubframeWeights& w) {
  const int64_t tick = phaseMs / tickMs;
  const int64_t firstMs = int64_t{tickMs} * w.First / (w.First + w.Second);
  return static_cast<int>(2 * tick + (phaseMs % tickMs < firstMs ? 0 : 1));
}

// While playing, the result can run past the movie's end; OnTimer brings it back to the start.
int64_t MoviePlayerWindow::PositionMs() const {
  return playing_ ? playStartMs_ + playClock_.elapsed() : record_ * recordMs_;
}

void MoviePlayerWindow::TogglePlay() {
  if (movie_.Records.empty()) return;
  if (playing_) {
    PauseAt(record_);
    return;
  }
  playing_ = true;
  // Play resumes at the start of the record, not where it was paused: with records of 100 ms, a
  // pause at 250 ms goes on from 200.
  playStartMs_ = record_ * recordMs_;
  playClock_.start();
  playButton_->setText(tr("Pause"));
}

void MoviePlayerWindow::PauseAt(int64_t record) {
  // playing_ is cleared first, or OnTimer would seek back to the play position and undo the step.
  playing_ = false;
  playButton_->setText(tr("Play"));
  SeekRecord(record);
  OnTimer();
}

void MoviePlayerWindow::Step() {
  if (movie_.Records.empty()) return;
  const auto count = static_cast<int64_t>(movie_.Records.size());
  PauseAt((record_ + 1) % count);
}

void MoviePlayerWindow::StepBack() {
  if (movie_.Records.empty()) return;
  const auto count = static_cast<int64_t>(movie_.Records.size());
  // Adding count keeps the remainder from going negative: from record 0 of 5 this gives 4, where
  // -1 % 5 would be -1.
  PauseAt((record_ + count - 1) % count);
}

void MoviePlayerWindow::SetBlended(bool blended) {
  blended_ = blended;
  // A changed index makes the combo box signal and call this method again; that call finds the
  // index already right, so it ends there.
  if (mode_->currentIndex() != (blended ? 1 : 0)) mode_->setCurrentIndex(blended ? 1 : 0);
  shownSubframe_ = -2;
  OnTimer();
}

void MoviePlayerWindow::SetZoom(int zoom) {
  options_.Render.Scale = std::clamp(zoom, 1, kMaxScale);
  if (zoom_->value() != options_.Render.Scale) zoom_->setValue(options_.Render.Scale);
  shownSubframe_ = -2;
  OnTimer();
}

// The canvas only moves forward; going back replays from the first record,
// which takes a few milliseconds even for an hour of movie.
void MoviePlayerWindow::SeekRecord(int64_t record) {
  // Each record changes the canvas the ones before it left, so none may be skipped: from 5 to 8 it
  // applies 6, 7 and 8, from 5 to 3 it starts over and applies 0 to 3. record must be below the
  // number of records.
  if (record < record_) {
    StartCanvas(canvas_, movie_.Header);
    record_ = -1;
  }
  while (record_ < record) ApplyFrameRecord(canvas_, movie_.Records[++record_]);
  shownSubframe_ = -2;
  UpdateCounter();
}

void MoviePlayerWindow::OnTimer() {
  // Paused, the subframes keep alternating by a clock of their own; playing, the phase is counted
  // from the start of the current record instead.
  int64_t phaseMs = flickerClock_.elapsed() % recordMs_;
  if (playing_) {
    const auto count = static_cast<int64_t>(movie_.Records.size());
    int64_t position = PositionMs();
    if (position >= count * recordMs_) {  // loop
      playStartMs_ = 0;
      playClock_.start();
      position = 0;
    }
    // A late timeout may have passed several records; SeekRecord applies them all before Show
    // draws.
    if (position / recordMs_ != record_) SeekRecord(position / recordMs_);
    phaseMs = position % recordMs_;
  }
  Show(blended_ ? -1 : SubframeAt(phaseMs, tickMs_, options_.Render.Weights));
}

void MoviePlayerWindow::Show(int subframe) {
  // The timer fires far more often than the subframe changes, so an unchanged one costs nothing.
  if (subframe == shownSubframe_) return;
  shownSubframe_ = subframe;
  const RecordRect* rect = record_ >= 0 ? &movie_.Records[record_].Rect : nullptr;
  const IndexedImage image = subframe < 0
                                 ? ComposeFrame(canvas_, rect, options_.Render)
                                 : ComposeSubframe(canvas_, subframe, rect, options_.Render);
  shown_ = ToQImage(image, MakePalette(options_.Render.Weights));
  picture_->setPixmap(QPixmap::fromImage(shown_));
}

QString MoviePlayerWindow::CounterText() const {
  if (movie_.Records.empty()) return tr("no records");
  const int64_t ms = record_ * recordMs_;
  //: The record, the last record, and the seconds and milliseconds of its time.
  return tr("record %1 (0 to %2), %3.%4 s")
      .arg(record_)
      .arg(movie_.Records.size() - 1)
      .arg(ms / 1000)
      .arg(ms % 1000, 3, 10, QChar('0'));
}

void MoviePlayerWindow::UpdateCounter() { counter_->setText(CounterText()); }

namespace {

// What Qt says while it looks for a window system, held back until it has one.
struct StartupMessage {
  QtMsgType Type;
  QString Text;
};
std::vector<StartupMessage> gStartupMessages;

// Qt ends the program with abort() when no window system can be reached.
// Its first complaint (such as "could not connect to display :9") is the
// reason, so that becomes the one line, with exit status 1.
void HoldStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    gStartupMessages.push_back({type, text});
    return;
  }
  const QString reason = gStartupMessages.empty() ? text : gStartupMessages.front().Text;
  std::fprintf(stderr, "brisklet-mvi: play cannot open a window: %s\n",
               qPrintable(reason.section('\n', 0, 0)));
  // This runs inside the QApplication constructor, so the program ends without running destructors
  // or exit handlers.
  std::_Exit(1);
}

}  // namespace

int RunPlayer(int argc, char** argv, const MovieContents& movie, const PlayerOptions& options) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    std::fprintf(stderr,
                 "brisklet-mvi: play needs a display, and neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set\n");
    return 1;
  }
  // The handler must be in place before QApplication is made, because its constructor is what
  // connects to the window system.
  const QtMessageHandler standard = qInstallMessageHandler(HoldStartupMessage);
  QApplication app(argc, argv);
  QApplication::setStyle(new VisibleFocusStyle);
  // tr() looks a text up when it is called, so the translations are installed before the window
  // builds its controls.
  InstallLocaleTranslations("brisklet-mvi", ":/brisklet-mvi/i18n");
  qInstallMessageHandler(standard);
  // The held messages are passed on in their order once startup has succeeded. Their context was
  // not kept, so they go out with an empty one.
  for (const StartupMessage& m : std::exchange(gStartupMessages, {})) {
    if (standard != nullptr) standard(m.Type, QMessageLogContext(), m.Text);
  }
  MoviePlayerWindow window(movie, options);
  window.show();
  if (options.QuitAfterMs > 0) QTimer::singleShot(options.QuitAfterMs, &app, &QApplication::quit);
  return app.exec();
}

}  // namespace brisklet
