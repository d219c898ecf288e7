// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/video_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "convert/open_input.h"
#include "convert/progress.h"
#include "convert/session.h"
#include "moviefile/movie_writer.h"
#include "shell/Control.h"
#include "shell/Prop.h"
#include "shell/conversion_feedback.h"

namespace brisklet {

namespace {

constexpr char kConvertItem[] = "Convert a video file...";
constexpr char kVideoDlgTitle[] = "Convert a video file";
const QStringList kVideoDlgFilters = {
    "Video files (*.mp4 *.m4v *.mkv *.webm *.mov *.avi *.mpg *.mpeg *.ts *.ogv *.wmv *.flv)",
    "All files (*)"};

// The local file a drag brings, or "" for anything else.
QString DraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

bool RefreshPacer::Due(Clock::time_point now) {
  if (Shown && now - Last < Gap) return false;
  Shown = true;
  Last = now;
  return true;
}

QString SuggestedMovieName(const QString& videoPath) {
  const QFileInfo video(videoPath);
  return video.absoluteDir().filePath(video.completeBaseName() + ".mvi");
}

// The conversion on its own thread. The worker runs the session and, as its
// presentation, copies a picture and the counts for the window when one is
// due; the window takes them on its own thread.
struct ConversionWorker final : Presentation {
  ConvertSettings Settings;
  SessionControl Control{true};  // a paused conversion waits
  std::function<void(int64_t)> AfterTick;
  std::thread Thread;

  // On the worker only.
  RefreshPacer Pacer{kPreviewRefreshGap};
  int64_t ExpectedTicks = -1;
  int64_t TicksDone = 0;
  std::function<void()> PostShown;  // asks the window to take Shown

  // What the window shows next, and the end, under Lock.
  struct Picture {
    std::vector<uint8_t> Preview;  // PreviewImage: three equal bytes a pixel
    int W = 0, H = 0;
    Rect ChangeRect;
    std::string Status;  // the status line
    int SharePercent = -1;  // of the whole video, -1 if its length is not known
  };
  std::mutex Lock;
  Picture Shown;
  bool ShownWaiting = false;  // a picture is waiting for the window
  SessionResult Result;

  void Run() {
    try {
      // Stop also ends a wait for the input: for a pipe's writer, or for
      // bytes from one gone quiet.
      ::brisklet::Result<std::unique_ptr<FrameInput>> opened =
          OpenFrameInput(Settings, [this] { return Control.StopRequested(); });
      if (!opened) {
        // Stop while the input opened is the user's end, no failure.
        if (Control.StopRequested()) {
          Result.Stopped = true;
          return;
        }
        Result.Fault = SessionFault::InputFailed;
        Result.Problem = opened.Error();
        return;
      }
      std::unique_ptr<FrameInput>& input = *opened;
      ExpectedTicks = input->ExpectedTicks();
      Result = RunSession(Settings, *input, Control, *this, [this](const SessionProgress& p) {
        TicksDone = p.Ticks;
        if (AfterTick) AfterTick(p.Ticks);
      });
    } catch (const std::exception& e) {
      Result.Fault = SessionFault::InputFailed;
      Result.Problem = e.what();
    }
  }

  void DrawPreview(const EncoderState& s) override {
    if (!Pacer.Due(RefreshPacer::Clock::now())) return;
    // The counts of the picture's own tick.
    SessionProgress progress;
    progress.Ticks = TicksDone;
    progress.ExpectedTicks = ExpectedTicks;
    progress.Frames = s.RecordedTickCount;
    progress.BytesWritten = s.Writer.BytesWritten;
    const size_t bytes = static_cast<size_t>(s.Params.W) * s.Params.H * 3;
    bool post = false;
    {
      std::lock_guard<std::mutex> hold(Lock);
      Shown.Preview.assign(s.PreviewImage, s.PreviewImage + bytes);
      Shown.W = s.Params.W;
      Shown.H = s.Params.H;
      Shown.ChangeRect = s.ChangeRect;
      Shown.Status = FormatSessionStatus(progress);
      Shown.SharePercent = SharePercent(progress);
      post = !ShownWaiting;
      ShownWaiting = true;
    }
    if (post) PostShown();
  }
  // The counts go with the pictures.
  void ShowStatus(const char*) override {}
};

VideoConversion::VideoConversion(TForm1& form) : QObject(&form), Form(form) {
  PvMenu = new QMenu(&Form);
  PvMenu->setObjectName("PvMenu");
  ConvertAct = PvMenu->addAction(kConvertItem);
  ConvertAct->setObjectName("ConvertAct");
  // Once the menu has closed, not from inside its mouse handling.
  connect(ConvertAct, &QAction::triggered, this, &VideoConversion::ConvertActClick,
          Qt::QueuedConnection);

  VideoDlg = new QFileDialog(&Form, kVideoDlgTitle);
  VideoDlg->setObjectName("VideoDlg");
  VideoDlg->setAcceptMode(QFileDialog::AcceptOpen);
  VideoDlg->setFileMode(QFileDialog::ExistingFile);
  VideoDlg->setNameFilters(kVideoDlgFilters);
  VideoDlg->setOption(QFileDialog::DontUseNativeDialog);

  Form.setAcceptDrops(true);
  Form.installEventFilter(this);
  Form.Pv->installEventFilter(this);

  // The bars work during a conversion as during a recording: each move
  // applies from the next tick.
  connect(Form.Bright, &QSlider::valueChanged, this, [this](int position) {
    if (Worker) Worker->Control.MoveBright(position);
  });
  connect(Form.Contr, &QSlider::valueChanged, this, [this](int position) {
    if (Worker) Worker->Control.MoveContr(position);
  });
  connect(Form.Cth, &QSlider::valueChanged, this, [this](int position) {
    if (Worker) Worker->Control.MoveCth(position);
  });
}

VideoConversion::~VideoConversion() {
  // The window may be half gone: only the worker is ended here.
  if (Worker) {
    Worker->Control.Stop();
    if (Worker->Thread.joinable()) Worker->Thread.join();
  }
}

bool VideoConversion::Running() const { return Worker != nullptr; }

bool VideoConversion::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &Form) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!Form.MovieRunning() && !DraggedFile(drag->mimeData()).isEmpty()) {
          drag->acceptProposedAction();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString video = DraggedFile(drop->mimeData());
        if (Form.MovieRunning() || video.isEmpty()) {
          drop->ignore();
          return true;
        }
        drop->acceptProposedAction();
        // The dialogs open after the drop has ended, so that the program the
        // file came from is not kept waiting.
        QMetaObject::invokeMethod(
            this, [this, video] { ConvertVideoFile(video); }, Qt::QueuedConnection);
        return true;
      }
      default:
        break;
    }
  } else if (watched == Form.Pv && event->type() == QEvent::ContextMenu) {
    if (!Form.MovieRunning()) PvMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void VideoConversion::ConvertActClick() {
  if (Form.MovieRunning()) return;
  QString video;
  if (VideoDlgAnswer) {
    video = VideoDlgAnswer();
  } else if (VideoDlg->exec() == QDialog::Accepted && !VideoDlg->selectedFiles().isEmpty()) {
    video = VideoDlg->selectedFiles().first();
  }
  if (!video.isEmpty()) ConvertVideoFile(video);
}

// A file that is not there or cannot be read is said at once, before the
// dialogs; what is in it the conversion finds out.
QString VideoConversion::VideoFileProblem(const QString& videoPath) const {
  const QByteArray name = QFile::encodeName(videoPath);
  struct stat kind;
  if (::stat(name.constData(), &kind) == 0 && S_ISFIFO(kind.st_mode)) {
    // Not opened, even for a moment: that would let a writer waiting for
    // its reader go on, into a pipe that nobody reads once it is closed again.
    if (::access(name.constData(), R_OK) == 0) return {};
    return videoPath + ": cannot open: " + QString::fromLocal8Bit(std::strerror(errno));
  }
  // Without blocking: a pipe without a writer would keep the window waiting.
  const int handle = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0)
    return QCoreApplication::translate("Brisklet", "%1: cannot open: %2")
        .arg(videoPath, QString::fromLocal8Bit(std::strerror(errno)));
  struct stat info;
  const bool folder = ::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(handle);
  if (folder)
    return QCoreApplication::translate("Brisklet", "%1: cannot open: it is a folder")
        .arg(videoPath);
  return {};
}

void VideoConversion::ConvertVideoFile(const QString& videoPath) {
  if (Form.MovieRunning()) return;
  if (const QString problem = VideoFileProblem(videoPath); !problem.isEmpty()) {
    Form.ShowError(problem);
    return;
  }
  Form.FileDlg->selectFile(SuggestedMovieName(videoPath));
  const QString moviePath = Form.ChooseMovieFile();
  if (moviePath.isEmpty()) return;
  if (PropForm->exec() != QDialog::Accepted) return;
  StartConversion(videoPath, moviePath);
}

void VideoConversion::StartConversion(const QString& videoPath, const QString& moviePath) {
  Worker = std::make_unique<ConversionWorker>();
  ConvertSettings& settings = Worker->Settings;
  settings.Input = QFile::encodeName(videoPath).toStdString();
  settings.Output = QFile::encodeName(moviePath).toStdString();
  settings.Overwrite = true;  // the save dialog has asked
  settings.Params = PropForm->ChosenMovieParams();
  settings.Compression = Form.Cth->value();
  if (Form.ExposureMoved()) {
    settings.Brightness = Form.Bright->value();
    settings.Contrast = Form.Contr->value();
  }
  Worker->AfterTick = AfterTick;
  Worker->PostShown = [this] {
    QMetaObject::invokeMethod(this, &VideoConversion::ShowProgress, Qt::QueuedConnection);
  };

  // Recording from the first picture, as brisklet-convert does; no frame window.
  Paused = false;
  Stopping = false;
  Form.ClearPreview();
  Form.DriveMovie(*this);

  ConversionWorker* worker = Worker.get();
  worker->Thread = std::thread([this, worker] {
    worker->Run();
    QMetaObject::invokeMethod(this, &VideoConversion::Finish, Qt::QueuedConnection);
  });
}

void VideoConversion::ShowProgress() {
  if (!Worker) return;  // ended in the meantime: the final count stays
  ConversionWorker::Picture picture;
  {
    std::lock_guard<std::mutex> hold(Worker->Lock);
    std::swap(picture, Worker->Shown);
    Worker->ShownWaiting = false;
  }
  if (picture.Preview.empty()) return;
  Form.DrawPreviewPicture(picture.Preview.data(), picture.W, picture.H, picture.ChangeRect);
  Form.ShowStatus(picture.Status.c_str());
  ShowConversionShare(Form, picture.SharePercent);
}

void VideoConversion::Record() {
  if (!Worker || Stopping) return;
  Worker->Control.Record();
  Paused = false;
}

void VideoConversion::Pause() {
  if (!Worker || Stopping) return;
  Worker->Control.Pause();
  Paused = true;
}

void VideoConversion::Stop() {
  if (!Worker) return;
  Worker->Control.Stop();
  Stopping = true;  // nothing more to press until the worker has closed the movie
}

WindowState VideoConversion::State() const {
  if (Stopping) return WindowState::Stopping;
  return Paused ? WindowState::ConvertingPaused : WindowState::Converting;
}

// Posted by the worker once it has run: the join only collects a thread
// that has nothing left to do.
void VideoConversion::Finish() {
  if (!Worker) return;
  if (Worker->Thread.joinable()) Worker->Thread.join();
  const SessionResult result = Worker->Result;
  const std::string moviePath = Worker->Settings.Output;
  Worker.reset();
  Stopping = false;

  if (!result.Status.empty()) Form.ShowStatus(result.Status.c_str());
  // A window closing says nothing more: the user has left it.
  const bool closing = Form.ClosingWhenEnded();
  Form.MovieEnded();
  if (!closing) {
    ReportConversionEnd(Form, moviePath, result);  // before an error box holds the window
    ShowFault(result);
  }
  emit Finished();
}

void VideoConversion::ShowFault(const SessionResult& result) {
  switch (result.Fault) {
    case SessionFault::None:
      break;
    case SessionFault::CannotWriteFile:
      // As in a recording; the file keeps its whole records.
      Form.ShowError(QString::fromUtf8(to_string(MovieStatus::CannotWriteFile)));
      break;
    case SessionFault::MovieFull:
      Form.ShowError(QString::fromUtf8(to_string(MovieStatus::MovieFull)));
      break;
    default:
      Form.ShowError(QString::fromStdString(result.Problem));
      break;
  }
}

}  // namespace brisklet
