// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "capture/frame_source.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/Help.h"
#include "shell/Prop.h"
#include "shell/frame_hole.h"
#include "shell/startup.h"
#include "shell/video_conversion.h"

namespace brisklet::test {

namespace {

// Watchers still waiting; a test's leftovers must not answer the next test's dialogs.
QObject* WatcherParent() {
  // Made on the first call as a child of qApp, so the QApplication must exist before any watcher
  // is set.
  static QObject* parent = new QObject(qApp);
  return parent;
}

}  // namespace

void CancelWatchers() {
  for (QObject* watcher : WatcherParent()->children()) {
    // The cast holds because WhenModal's timers are the only children given to this parent.
    // Stopping comes first, since deleteLater waits for the event loop and the timer could fire
    // once more before that.
    static_cast<QTimer*>(watcher)->stop();
    watcher->setParent(nullptr);
    watcher->deleteLater();
  }
}

// Polls every 10 ms until act returns true for the visible modal widget, or gives up after some
// 2000 tries, about 20 seconds. Call it before the step that opens the dialog: a modal dialog runs
// its own event loop, and only the timer gets to act inside it. An act that returns false is asked
// again, which lets a watcher wait past another dialog.
void WhenModal(std::function<bool(QWidget*)> act) {
  auto* poll = new QTimer(WatcherParent());
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    // deleteLater, not delete: this lambda belongs to the timer's connection and is still running
    // here.
    if ((modal && modal->isVisible() && act(modal)) || ++*tries > 2000) poll->deleteLater();
  });
  poll->start(10);
}

// Fills in the choices even when ok is false, so that a test can show that Cancel discards them.
void AnswerPropForm(const MovieChoice& choice, bool ok) {
  WhenModal([choice, ok](QWidget* modal) {
    if (modal != PropForm) return false;
    PropForm->W->setCurrentText(choice.Width);
    PropForm->H->setCurrentText(choice.Height);
    PropForm->Z->setCurrentText(choice.Zoom);
    PropForm->D->setCurrentText(choice.Dither);
    QTest::mouseClick(ok ? PropForm->Button1 : PropForm->Button2, Qt::LeftButton);
    return true;
  });
}

// Returns at once; the record is filled when the box appears, so read it only after the step that
// should raise the box. Watcher and caller share the record, and either may let go of it first.
std::shared_ptr<SeenMessageBox> ExpectMessageBox() {
  auto seen = std::make_shared<SeenMessageBox>();
  WhenModal([seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box || !box->button(QMessageBox::Ok)) return false;  // a question is no message
    seen->Seen = true;
    seen->Title = box->windowTitle();
    seen->Text = box->text();
    seen->Icon = box->icon();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    return true;
  });
  return seen;
}

// Both answers are in place before the click, because the dialogs may open and wait inside it.
// FileDlgAnswer stays set until StopIfRunning clears it.
void ClickNew(const QString& path, const MovieChoice& choice) {
  Form1->FileDlgAnswer = [path] { return path; };
  AnswerPropForm(choice, true);
  Click(Form1->NewBtn);
}

std::unique_ptr<FrameSource> MadeFrameSource(QString* why) {
  bool made = false;
  std::unique_ptr<FrameSource> result;
  MakeFrameSource(HoleOf(*FrameForm), [&](Result<std::unique_ptr<FrameSource>> source) {
    if (source) result = std::move(*source);
    if (why) *why = QString::fromStdString(source.Error());
    // Set last, so the wait below ends only once result and why are filled in.
    made = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return made; }, 200000)) << "the grab was never made";
  return result;
}

// By kButtonTable, New is enabled only when idle and Stop only with a movie under way, so the wait
// ends on failure as well as on success. The caller has to check which it was.
void ClickNewAndWait(const QString& path, const MovieChoice& choice) {
  ClickNew(path, choice);
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return Form1->StopBtn->isEnabled() || Form1->NewBtn->isEnabled(); }, 200000))
      << "New never went on";
}

void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

void ExpectErrorLeftIdle(const SeenMessageBox& box, const QString& text) {
  EXPECT_TRUE(box.Seen);
  EXPECT_EQ(box.Text, text);
  EXPECT_EQ(box.Title, "Error");
  EXPECT_EQ(box.Icon, QMessageBox::Critical);
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  EXPECT_FALSE(Form1->Timer1->isActive());
  EXPECT_FALSE(FrameForm->isVisible());
  EXPECT_EQ(Form1->State().Writer.Handle, -1);
}

// The order of the values must match kButtonTable's rows. isVisible is true only while Form1
// itself is shown.
ButtonRow CurrentButtons() {
  return {Form1->NewBtn->isEnabled(),   Form1->RecBtn->isVisible(),   Form1->RecBtn->isEnabled(),
          Form1->PauseBtn->isVisible(), Form1->PauseBtn->isEnabled(), Form1->StopBtn->isEnabled()};
}

namespace {

// Each row shows exactly one of Rec and Pause. The enabled state of the hidden one is compared
// too: Pause is hidden but enabled when idle.
struct StateRow {
  WindowState State;
  ButtonRow Buttons;  // New, Rec shown, Rec enabled, Pause shown, Pause enabled, Stop
};
// A conversion's buttons work as a recording's; once Stop has been pressed
// nothing can be pressed until the worker has closed the movie.
const StateRow kButtonTable[] = {
    {WindowState::Idle, {true, true, false, false, true, false}},
    {WindowState::Paused, {false, true, true, false, true, true}},
    {WindowState::Recording, {false, false, true, true, true, true}},
    {WindowState::Stopping, {false, true, false, false, false, false}},
    {WindowState::Converting, {false, false, true, true, true, true}},
    {WindowState::ConvertingPaused, {false, true, true, false, true, true}},
};

}  // namespace

ButtonRow RowOf(WindowState state) {
  for (const StateRow& row : kButtonTable)
    if (row.State == state) return row.Buttons;
  ADD_FAILURE() << "no row for state " << static_cast<int>(state);
  return {};
}

// These are filled from kButtonTable at program start, in the order of the file, so they must stay
// below it.
const ButtonRow kIdleRow = RowOf(WindowState::Idle);
const ButtonRow kPausedRow = RowOf(WindowState::Paused);
const ButtonRow kRecordingRow = RowOf(WindowState::Recording);

// Fills w * h * 3 bytes, so the buffer must hold the zoomed size: 96x80 at factor 2 is 192 * 160 *
// 3 = 92160 bytes.
GrabResult MovingPictureSource::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  const int w = params.W * params.ZoomFactor, h = params.H * params.ZoomFactor;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = captureBuffer + (y * w + x) * 3;
      // Bands of 230 over a gray ramp, moving one pixel left with each grab. With w = 96 and y =
      // 0, pixel x = 5 is 5 * 255 / 96 = 13 at Grabs 0, and 230 at Grabs 1, as 6 / 6 is odd.
      const int v = ((x + Grabs) / 6 + y / 5) % 2 ? 230 : (x * 255) / w;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(v);
    }
  }
  ++Grabs;
  return GrabResult::Picture;
}

QString MakePipe(const QString& folder, const char* name) {
  const QString path = QDir(folder).filePath(name);
  EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
  return path;
}

void WriteNothingInto(const QString& pipe) {
  // With O_NONBLOCK, opening a pipe that nobody reads fails instead of blocking. If a reader
  // waits, opening and closing lets its open return and then gives it end of file.
  const int handle = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle >= 0) ::close(handle);
}

void StopIfRunning() {
  CancelWatchers();
  if (Form1 && Form1->MovieRunning()) Form1->StopBtnClick();
  // A conversion ends once its worker has closed the movie.
  if (Form1 && !QTest::qWaitFor([] { return !Form1->MovieRunning(); }, 60000))
    ADD_FAILURE() << "the movie never ended";
  if (Form1) {
    // Cleared after the wait, because a running conversion can still call AfterTick. The hooks may
    // capture the test's own objects, which do not outlive it.
    Form1->FileDlgAnswer = nullptr;
    Form1->Conversion->VideoDlgAnswer = nullptr;
    Form1->Conversion->AfterTick = nullptr;
  }
}

void CloseHelpWindows() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<THelpForm*>(w)) w->close();
  }
}

// Steps must be sorted by AtTick. The tick recorded is the one really reached: a step due at 10
// but run at 12 is noted as 12. A step that returns an empty string is done but not noted.
void RunSteps(const std::vector<TimedStep>& steps, const std::function<int()>& ticks, int timeoutMs,
              QStringList& events) {
  for (const TimedStep& step : steps) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks() >= step.AtTick; }, timeoutMs));
    const int tick = ticks();  // the next tick sees what is done now
    const QString action = step.Do();
    if (!action.isEmpty()) events << QString("%1 %2").arg(tick).arg(action);
  }
}

// The options are fixed, so the movie at moviePath must have been made at 96x80, 50% and
// Floyd-Steinberg.
void ExpectConvertMakesTheSameMovie(const QString& convert, const QString& folder,
                                    const QStringList& events, const QString& rawPath,
                                    const QString& moviePath) {
  QFile eventFile(QDir(folder).filePath("events.txt"));
  ASSERT_TRUE(eventFile.open(QIODevice::WriteOnly));
  eventFile.write((events.join('\n') + '\n').toUtf8());
  eventFile.close();
  const QString converted = QDir(folder).filePath("converted.mvi");
  QProcess tool;
  tool.start(convert, {"--raw", "--width", "96", "--height", "80", "--zoom", "50", "--dither",
                       "floyd-steinberg", "--paused", "--quiet", "--events", eventFile.fileName(),
                       "-y", rawPath, converted});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  QFile ours(moviePath), theirs(converted);
  ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
  ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
  const QByteArray a = ours.readAll(), b = theirs.readAll();
  // Keeps two empty or nearly empty movies from passing as equal.
  EXPECT_GT(a.size(), 16 + 10 * 12);
  ASSERT_EQ(a.size(), b.size()) << events.join("; ").toStdString();
  // Compared inside EXPECT_TRUE so that a failure does not print both files' bytes.
  EXPECT_TRUE(a == b) << "the movies differ; events: " << events.join("; ").toStdString();
}

int RunAllTestsWithTheForms(int argc, char** argv) {
  QApplication application(argc, argv);
  // A settings file of the tests' own: the user's remembered choices must
  // neither change what the tests see nor be changed by them.
  QTemporaryDir settingsFolder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
  InitialiseApplication();
  CreateForms();
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1)) std::fprintf(stderr, "Form1 never showed\n");
  const int result = RUN_ALL_TESTS();
  // The forms are widgets and must go while the QApplication still exists.
  DestroyForms();
  return result;
}

}  // namespace brisklet::test
