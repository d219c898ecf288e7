// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests share: driving the modal dialogs, starting a movie
// through the real buttons, and a picture source that needs no screen.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "encoder/encoder_state.h"
#include "shell/movie_driver.h"

class QWidget;

namespace brisklet::test {

// Runs act on the modal window as soon as one is up (checked every 10 ms
// from the event loop, so also inside exec()); act says whether it was the
// one it waited for. Gives up after 20 s.
void WhenModal(std::function<bool(QWidget*)> act);

// Drops every watcher that is still waiting.
void CancelWatchers();

struct MovieChoice {
  QString Width = "96";
  QString Height = "80";
  QString Zoom = "50%";
  QString Dither = "Floyd-Steinberg";
};

// Picks choice in PropForm and closes it with OK, or with Cancel.
void AnswerPropForm(const MovieChoice& choice, bool ok = true);

// What a message box said, once it has been closed with its OK button.
struct SeenMessageBox {
  bool Seen = false;
  QString Title, Text;
  int Icon = 0;  // QMessageBox::Icon
};
std::shared_ptr<SeenMessageBox> ExpectMessageBox();

// New through the real button, with the file dialog answering path and the
// properties dialog closed with OK on choice.
void ClickNew(const QString& path, const MovieChoice& choice = {});

// Clicks a button of the main window the way the user does.
void Click(QWidget* button);

// The state of the four movie buttons, as the user sees them.
struct ButtonRow {
  bool NewEnabled, RecVisible, RecEnabled, PauseVisible, PauseEnabled, StopEnabled;
  bool operator==(const ButtonRow&) const = default;
};
ButtonRow CurrentButtons();
// What the buttons must show in each state of the window, a row a state.
ButtonRow RowOf(WindowState state);
extern const ButtonRow kIdleRow, kPausedRow, kRecordingRow;  // three rows of it

// What a failure leaves the user with: the error box said text, the buttons
// are idle, no tick runs, the frame window is gone and no movie file is open.
void ExpectErrorLeftIdle(const SeenMessageBox& box, const QString& text);

// Fills CaptureBuffer with a fixed picture that moves by one pixel a grab;
// counts the grabs.
class MovingPictureSource final : public FrameSource {
 public:
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;
  int Grabs = 0;
};

// The grab New would make for this session, once made (the screen cast's
// portal answers from the message loop); null, with the message in why,
// where it cannot be had.
std::unique_ptr<FrameSource> MadeFrameSource(QString* why = nullptr);

// New through the real button, as ClickNew, then waits until New has
// gone as far as it goes: a movie runs, or the window is idle again.
void ClickNewAndWait(const QString& path, const MovieChoice& choice = {});

// A named pipe in folder, as mkfifo makes it.
QString MakePipe(const QString& folder, const char* name);
// Opens the pipe for writing and closes it again, as a program with nothing
// to write does: a reader waiting in open() for a writer goes on and reads
// the end of the pipe.
void WriteNothingInto(const QString& pipe);

// Ends a movie left running by a failed test and drops waiting watchers, so
// the next test starts idle.
void StopIfRunning();

// Closes every help window, so that the next test starts without one.
void CloseHelpWindows();

// Runs every test with the forms the program makes at start-up, the main
// window shown; gives RUN_ALL_TESTS's status.
int RunAllTestsWithTheForms(int argc, char** argv);

// What the user does at a tick of a recording: Do acts and gives back the
// line for brisklet-convert's events file, or an empty one for none.
struct TimedStep {
  int AtTick;
  std::function<QString()> Do;
};

// Runs each step once ticks() has reached its tick, waiting at most
// timeoutMs for each, and adds its line to events with the tick that sees
// it first, as brisklet-convert reads them.
void RunSteps(const std::vector<TimedStep>& steps, const std::function<int()>& ticks, int timeoutMs,
              QStringList& events);

// Runs brisklet-convert (at convert) on the raw pictures with the events, at
// 96 by 80, 50%, Floyd-Steinberg, starting paused, into folder, and checks
// that it makes the movie at moviePath byte for byte.
void ExpectConvertMakesTheSameMovie(const QString& convert, const QString& folder,
                                    const QStringList& events, const QString& rawPath,
                                    const QString& moviePath);

}  // namespace brisklet::test
