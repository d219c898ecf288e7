// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/timer_recording.h"

#include <QTimer>

#include "encoder/encoder.h"
#include "shell/Control.h"
#include "shell/Frame.h"

namespace brisklet {

void TimerRecording::Start(int tickMilliseconds) {
  Recording = false;
  Form.Timer1->setInterval(tickMilliseconds);
  Form.Timer1->start();
}

void TimerRecording::Record() {
  StartRecording(Form.State());
  Recording = true;
  FrameForm->ShowForMovie();  // the hole must be on the screen for what is written
}

void TimerRecording::Pause() {
  PauseRecording(Form.State());
  Recording = false;
}

void TimerRecording::Stop() {
  PauseRecording(Form.State());  // RecordRequested = false
  Recording = false;
  Form.Timer1->stop();
  EndMovie(Form.State(), Form);  // the final status, then the file is closed
  FrameForm->hide();
  Form.MovieEnded();
}

WindowState TimerRecording::State() const {
  return Recording ? WindowState::Recording : WindowState::Paused;
}

}  // namespace brisklet
