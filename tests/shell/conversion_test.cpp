// SPDX-License-Identifier: GPL-3.0-or-later
// Converting a video file in the main window: the ways in (the command line,
// a drop, the preview panel's menu), the dialogs, the worker with the
// buttons and bars, and the movies, which must be what brisklet-convert makes
// of the same video with the same settings and presses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "moviefile/movie_reader.h"
#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/Prop.h"
#include "shell/startup.h"
#include "shell/video_conversion.h"
#include "shell_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/quiet_pipe_writer.h"

namespace brisklet::test {
namespace {

// Drives the one global window, Form1, through conversions and compares the movie's bytes with
// those of a separate brisklet-convert process. A test first installs what will be needed later:
// answers for the dialogs, a catcher for the error box, acts for given ticks. Then it starts the
// conversion, whose worker thread runs while the test keeps the event loop turning. The two
// threads meet in the AfterTick hook, where the worker can be held while the GUI thread presses
// buttons or moves bars. Window, bars and hook outlast a single test, so tests hand the bars'
// present values to the tool and end with the window idle.
QString Video(const char* name) { return QStringLiteral(BRISKLET_TEST_VIDEOS "/") + name; }

// Gives an empty array when the file cannot be opened, the same as for an empty file. Two missing
// movies would therefore compare equal, so a comparison needs another check beside it, such as a
// size or the tool's exit status.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ToolRun {
  // Stays -1 when the tool did not start or did not finish in time, which no test takes for the
  // tool's own 0 or 1.
  int Status = -1;
  QString Err;
};

// Runs the tool to its end and blocks the calling thread meanwhile, so the window handles no
// events during the call. After 120 s it gives up with the default ToolRun, and QProcess kills the
// program when it is destroyed.
ToolRun RunConvert(const QStringList& args) {
  QProcess tool;
  tool.start(QStringLiteral(BRISKLET_CONVERT), args);
  ToolRun run;
  if (!tool.waitForFinished(120000)) return run;
  run.Status = tool.exitCode();
  run.Err = QString::fromLocal8Bit(tool.readAllStandardError());
  return run;
}

// The command line of brisklet-convert for a choice in the properties dialog.
QStringList ChoiceArgs(const MovieChoice& c) {
  // Any dither other than None and Ordered falls through to floyd-steinberg, and any zoom other
  // than 50% becomes 100. The choice 64, 60, 50%, Ordered, for example, gives --width 64 --height
  // 60 --zoom 50 --dither ordered.
  const QString dither = c.Dither == "None"      ? "none"
                         : c.Dither == "Ordered" ? "ordered"
                                                 : "floyd-steinberg";
  return {"--width",  c.Width, "--height", c.Height, "--zoom", c.Zoom == "50%" ? "50" : "100",
          "--dither", dither,  "--quiet",  "-y"};
}

// The bars as the window hands them to a conversion: the compression level,
// and the exposure once a bar has moved (the window's own exposure shows it).
QStringList BarArgs() {
  QStringList args = {"--compression", QString::number(Form1->Cth->value())};
  const EncoderState& s = Form1->State();
  // An offset of 0 with a divisor of 1024 counts as an untouched exposure, and both options are
  // left out. Once either differs, both bars are passed, also the one that did not move.
  if (s.BrightnessOffset != 0 || s.ContrastDivisor != 1024) {
    args << "--brightness" << QString::number(Form1->Bright->value()) << "--contrast"
         << QString::number(Form1->Contr->value());
  }
  return args;
}

// Movie records, parsed; empty if the file is no good movie.
std::vector<QByteArray> Records(const QString& path) {
  MovieContents movie;
  if (!ReadMovieFile(QFile::encodeName(path).toStdString(), movie).ok()) return {};
  if (!ValidateMovie(movie).ok()) return {};
  std::vector<QByteArray> records;
  for (size_t i = 0; i < movie.Records.size(); ++i) {
    // A record runs from its own offset to the offset of the next, and the last one to the end of
    // the file. The pieces thus hold everything after the file header, and comparing two pieces
    // compares whole records.
    const int64_t end = i + 1 < movie.Records.size() ? movie.Records[i + 1].Offset
                                                     : static_cast<int64_t>(movie.Bytes.size());
    records.emplace_back(
        reinterpret_cast<const char*>(movie.Bytes.data()) + movie.Records[i].Offset,
        static_cast<qsizetype>(end - movie.Records[i].Offset));
  }
  return records;
}

// Answers the save dialog of New with movie, keeping what it suggested.
void AnswerFileDlg(const QString& movie, std::shared_ptr<QString> suggested) {
  WhenModal([movie, suggested](QWidget* modal) {
    // Returning false leaves the answer waiting for a later look, so another dialog that happens
    // to be up is not touched. This lets a test queue the answers for several dialogs before any
    // of them is shown.
    if (modal != Form1->FileDlg) return false;
    *suggested = Form1->FileDlg->selectedFiles().value(0);
    // Typed as the user would: the whole name, then OK.
    auto* name = Form1->FileDlg->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return false;
    name->setText(movie);
    // QFileDialog makes accept() protected, while it is public in QDialog. The cast gets at it,
    // and being virtual it still runs the file dialog's own version, which checks the typed name.
    static_cast<QDialog*>(Form1->FileDlg)->accept();
    return true;
  });
}

// Gives each test a temporary folder of its own, removed with the fixture, and the steps that most
// conversions share. The helpers with ASSERT in them return only from themselves on failure; the
// test that called them goes on.
class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    ASSERT_TRUE(QFileInfo(Video("n25.nut")).isFile()) << "the test videos are missing";
  }
  void TearDown() override {
    // A conversion or recording must end before the folder is deleted and before the next test
    // uses the same window. The compression bar goes back to 0 so that BarArgs starts there in the
    // next test.
    StopIfRunning();
    Form1->Cth->setValue(0);
  }

  QString PathIn(const QString& name) const { return Folder.filePath(name); }

  // Waits until the window is idle again after a conversion.
  static void WaitForTheEnd() {
    // qWaitFor keeps handling events while it waits. That is needed: the worker may be held in
    // AfterTick until the GUI thread has run an act, and a plain blocking wait here would leave
    // both waiting for each other.
    ASSERT_TRUE(QTest::qWaitFor([] { return !Form1->Conversion->Running(); }, 120000));
  }

  // The whole flow with the file dialog answered by movie.
  static void ConvertInWindow(const QString& video, const QString& movie,
                              const MovieChoice& choice) {
    // Both answers must be in place before ConvertVideoFile, which asks its questions before it
    // returns. Right afterwards the conversion must count as running, even for a video that turns
    // out to be unusable: that failure is found by the worker and reported later.
    Form1->FileDlgAnswer = [movie] { return movie; };
    AnswerPropForm(choice);
    Form1->Conversion->ConvertVideoFile(video);
    ASSERT_TRUE(Form1->Conversion->Running());
    WaitForTheEnd();
  }

  // brisklet-convert of video into a movie beside the window's, with events.
  QString ConvertWithTool(const QString& video, const MovieChoice& choice,
                          const QString& events = {}, const QStringList& bars = BarArgs()) {
    // The number keeps the movies of several runs in one test apart, and the events file takes the
    // same number. The default for bars is evaluated at each call, so it reads the bars as they
    // stand then; a test that moves a bar during a conversion has to save BarArgs() beforehand and
    // pass it in.
    const QString movie = PathIn(QString("tool-%1.mvi").arg(++ToolRuns));
    QStringList args = ChoiceArgs(choice) + bars;
    if (!events.isEmpty()) {
      const QString eventsPath = PathIn(QString("events-%1.txt").arg(ToolRuns));
      QFile file(eventsPath);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(events.toUtf8());
      file.close();
      args << "--events" << eventsPath;
    }
    LastTool = RunConvert(args << video << movie);
    EXPECT_EQ(LastTool.Status, 0) << LastTool.Err.toStdString();
    return movie;
  }

  // At each of the given ticks the worker waits while the GUI thread acts,
  // so that what the act presses or moves applies from that tick on.
  struct TickAct {
    int64_t Tick;
    std::function<void()> Act;
  };
  // Works only when AfterTick is called from a thread other than the GUI thread, whose event loop
  // must be running. An act must not wait for the conversion to end, since the worker stands still
  // until the act returns.
  void AtTicks(std::vector<TickAct> acts) {
    // The hook stays installed in the window's conversion after the test, so it holds its own
    // share of the counter instead of reaching into a fixture that may be gone.
    auto latest = Ticks;
    Form1->Conversion->AfterTick = [acts = std::move(acts), latest](int64_t ticks) {
      latest->store(ticks);
      for (const TickAct& a : acts) {
        if (a.Tick != ticks) continue;
        // The queued call refers to this promise and to the act by reference. That holds because
        // the worker does not leave the loop body before set_value has been called, which comes
        // after the act.
        std::promise<void> done;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
              a.Act();
              done.set_value();
            },
            Qt::QueuedConnection);
        done.get_future().wait();
      }
    };
  }

  QTemporaryDir Folder;
  int ToolRuns = 0;
  ToolRun LastTool;
  // The last tick the worker reported, written there and read by the test, hence atomic. It moves
  // only once AtTicks has installed the hook; each test starts at 0 because gtest builds a new
  // fixture for it.
  std::shared_ptr<std::atomic<int64_t>> Ticks = std::make_shared<std::atomic<int64_t>>(0);
};

TEST(BriskletCommandLine, TakesOneVideoFileAtMost) {
  struct Case {
    std::vector<std::string> Args;
    std::string Video;
    bool Help;
    std::string Problem;
  };
  // The arguments come without the program's name. A bare dash is a file name, and after a double
  // dash everything is, even -platform. Qt's options may stand before or after the video:
  // -platform takes the next argument as its value, -reverse takes none, and -style in last place
  // is reported for want of one. With two videos the first is kept next to the problem text.
  const Case cases[] = {
      {{}, "", false, ""},
      {{"clip.mp4"}, "clip.mp4", false, ""},
      {{"--help"}, "", true, ""},
      {{"-h"}, "", true, ""},
      {{"--", "-clip.mp4"}, "-clip.mp4", false, ""},
      {{"-"}, "-", false, ""},
      {{"a.mp4", "b.mp4"}, "a.mp4", false, "one video file at a time"},
      {{"--frobnicate"}, "", false, "unknown option --frobnicate"},
      {{""}, "", false, "the video file's name is empty"},
      {{"-platform", "offscreen", "clip.mp4"}, "clip.mp4", false, ""},
      {{"clip.mp4", "-reverse"}, "clip.mp4", false, ""},
      {{"-style"}, "", false, "option -style needs a value"},
      {{"--", "-platform"}, "-platform", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : c.Args.front());
    const CommandLine line = ParseCommandLine(c.Args);
    EXPECT_EQ(line.VideoPath, c.Video);
    EXPECT_EQ(line.Help, c.Help);
    EXPECT_EQ(line.Problem, c.Problem);
  }
}

// Qt reads its own options from argv; the program only needs the platform
// and the display, to check the display before Qt would abort on it.
TEST(BriskletCommandLine, NotesQtsPlatformAndDisplayAndTheVersion) {
  // One option is written with two dashes and the other with one: both spellings must be
  // understood, and the value after each must not be mistaken for the video.
  const CommandLine line =
      ParseCommandLine({"--platform", "xcb", "-display", ":7", "--version", "clip.mp4"});
  EXPECT_EQ(line.Platform, "xcb");
  EXPECT_EQ(line.Display, ":7");
  EXPECT_TRUE(line.Version);
  EXPECT_EQ(line.VideoPath, "clip.mp4");
  EXPECT_TRUE(line.Problem.empty());
}

#ifdef BRISKLET_X11
// The display of -display is the one checked; another platform needs none.
TEST(BriskletCommandLine, ChecksTheDisplayThatQtWillOpen) {
  CommandLine line;
  line.Platform = "xcb";
  // A display number that is not expected to exist, so that opening it fails. The result is the
  // message for the user; an empty string means that the window system can be used.
  line.Display = ":9876";
  EXPECT_EQ(PrepareWindowSystem(line),
            "cannot open the X display \":9876\"; Brisklet Converter needs an X11 session, "
            "or XWayland on a Wayland session");
  line.Platform = "offscreen";
  EXPECT_EQ(PrepareWindowSystem(line), "");
}
#endif

TEST(ConversionPreview, RefreshedAtMostOnceEveryTick) {
  using std::chrono::milliseconds;
  // The pacer is given its times, so the test needs no sleeping and no real clock. The gap counts
  // from the last moment that was due: after 63 the next is 126, and after the late 400 it is 463,
  // not a multiple of 63. A refused ask, such as the one at 62, does not push the next one back.
  RefreshPacer pacer(kPreviewRefreshGap);
  const RefreshPacer::Clock::time_point start{std::chrono::seconds(1000)};
  const struct {
    int At;  // ms after start
    bool Due;
  } asks[] = {{0, true},   {1, false},  {62, false},  {63, true},   {64, false}, {125, false},
              {126, true}, {400, true}, {401, false}, {462, false}, {463, true}};
  for (const auto& a : asks) EXPECT_EQ(pacer.Due(start + milliseconds(a.At)), a.Due) << a.At;
}

TEST(ConversionSaveDialog, SuggestsTheVideosNameWithMvi) {
  const struct {
    // Only the last suffix is replaced, so our.holiday.mkv keeps its inner dot, and a name without
    // a suffix gets one. A relative name comes back as a full path in the current folder.
    QString Video, Movie;
  } cases[] = {
      {"/videos/clip.mp4", "/videos/clip.mvi"},
      {"/videos/our.holiday.mkv", "/videos/our.holiday.mvi"},
      {"/videos/plain", "/videos/plain.mvi"},
      {"/v/a b/Film 2.WEBM", "/v/a b/Film 2.mvi"},
      {"clip.mov", QDir::current().filePath("clip.mvi")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SuggestedMovieName(c.Video), c.Movie) << c.Video.toStdString();
}

TEST_F(ConversionTest, CommandLineVideoThroughBothDialogsMakesWhatBriskletConvertMakes) {
  const QString video = Video("n30.mp4");
  const QString movie = PathIn("clip.mvi");
  const MovieChoice choice{"96", "80", "50%", "Floyd-Steinberg"};
  auto suggested = std::make_shared<QString>();
  AnswerFileDlg(movie, suggested);
  AnswerPropForm(choice);
  // Connected before the conversion starts; wait() then turns the event loop, which the window
  // needs in order to take note of the worker's end.
  QSignalSpy finished(Form1->Conversion, &VideoConversion::Finished);
  ConvertVideoOfCommandLine(QFile::encodeName(video).toStdString());
  ASSERT_TRUE(finished.wait(120000));

  EXPECT_EQ(*suggested, Video("n30.mvi"));
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  const QByteArray ours = Bytes(movie);
  const QByteArray theirs = Bytes(ConvertWithTool(video, choice));
  // Rules out that two empty or nearly empty results compare equal. A full 96 by 80 record has
  // 3844 bytes, so the bound is the 16 byte header plus half of four such records: 16 + 7688 =
  // 7704.
  EXPECT_GT(ours.size(), 16 + 4 * 3844 / 2);
  EXPECT_TRUE(ours == theirs) << ours.size() << " bytes against " << theirs.size();
  // The final counts, as brisklet-convert prints them.
  EXPECT_EQ(Form1->Info->text() + "\n", LastTool.Err);
}

TEST_F(ConversionTest, MoviesAreWhatBriskletConvertMakesOfTheSameVideo) {
  const struct {
    const char* Video;
    MovieChoice Choice;
  } cases[] = {
      {"n25.nut", {"96", "80", "100%", "Floyd-Steinberg"}},
      {"n60.mp4", {"40", "40", "100%", "None"}},
      {"corner90.mp4", {"64", "60", "50%", "Ordered"}},
      {"vfr264.mkv", {"72", "52", "50%", "Ordered"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Video);
    const QString movie = PathIn(QString(c.Video) + ".mvi");
    ConvertInWindow(Video(c.Video), movie, c.Choice);
    EXPECT_EQ(CurrentButtons(), kIdleRow);
    EXPECT_FALSE(FrameForm->isVisible());
    const QByteArray ours = Bytes(movie);
    EXPECT_GT(ours.size(), 16);
    EXPECT_TRUE(ours == Bytes(ConvertWithTool(Video(c.Video), c.Choice)));
    // The tool ends its line with a newline that the window's label does not have. ConvertWithTool
    // has just filled LastTool, so it must run before this comparison.
    EXPECT_EQ(Form1->Info->text() + "\n", LastTool.Err);
  }
}

TEST_F(ConversionTest, WhileItRunsTheWindowShowsTheMovieAndWorksAsInARecording) {
  // The starting values are ones the checks below refuse: an empty status, a shown frame, an
  // undrawn preview. Should the act at tick 40 never run, the test fails instead of passing on
  // defaults.
  struct Seen {
    ButtonRow Buttons{};
    bool FrameShown = true;
    QString Status;
    bool PreviewDrawn = false;
  } seen;
  AtTicks({{40, [&] {
              seen.Buttons = CurrentButtons();
              seen.FrameShown = FrameForm->isVisible();
              seen.Status = Form1->Info->text();
              const QImage shown = Form1->Pv->pixmap().toImage();
              // Looks for a single pixel that is not white. The outer loop stops at the first row
              // that has one; the picture is not compared with anything.
              for (int y = 0; y < shown.height() && !seen.PreviewDrawn; ++y)
                for (int x = 0; x < shown.width(); ++x)
                  if (shown.pixel(x, y) != qRgb(255, 255, 255)) seen.PreviewDrawn = true;
            }}});
  ConvertInWindow(Video("whole.ts"), PathIn("whole.mvi"), {"96", "80", "50%", "Ordered"});
  EXPECT_EQ(seen.Buttons, kRecordingRow);
  EXPECT_FALSE(seen.FrameShown);
  // The percentage must be 0 to 100 without leading zeros, so 7% fits while 07% and 101% do not.
  // When the conversion has ended the percentage is gone, which the last pattern checks.
  EXPECT_TRUE(QRegularExpression("^(\\d|[1-9]\\d|100)%: \\d+ frames, \\d+ kbytes$")
                  .match(seen.Status)
                  .hasMatch())
      << seen.Status.toStdString();
  EXPECT_TRUE(seen.PreviewDrawn);
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  EXPECT_TRUE(
      QRegularExpression("^\\d+ frames, \\d+ kbytes$").match(Form1->Info->text()).hasMatch())
      << Form1->Info->text().toStdString();
}

// The buttons follow the state of the window, however it was reached: each
// case starts a movie, presses, and looks at the buttons; a conversion's
// presses come at a tick while its worker waits.
TEST_F(ConversionTest, MovieButtonsFollowTheStateOfTheWindow) {
  enum class Movie { None, Recording, Conversion };
  struct Case {
    const char* Name;
    Movie Kind;
    // Pointers to members of TForm1 instead of buttons, so that the table names the buttons by
    // field and Form1->*button finds the widget at the time of the press.
    std::vector<QToolButton * TForm1::*> Presses;
    WindowState State;
  };
  const Case cases[] = {
      {"at start-up", Movie::None, {}, WindowState::Idle},
      {"New", Movie::Recording, {}, WindowState::Paused},
      {"New, Record", Movie::Recording, {&TForm1::RecBtn}, WindowState::Recording},
      {"New, Record, Pause",
       Movie::Recording,
       {&TForm1::RecBtn, &TForm1::PauseBtn},
       WindowState::Paused},
      {"New, Record, Stop",
       Movie::Recording,
       {&TForm1::RecBtn, &TForm1::StopBtn},
       WindowState::Idle},
      {"conversion", Movie::Conversion, {}, WindowState::Converting},
      {"conversion, Pause", Movie::Conversion, {&TForm1::PauseBtn}, WindowState::ConvertingPaused},
      {"conversion, Pause, Record",
       Movie::Conversion,
       {&TForm1::PauseBtn, &TForm1::RecBtn},
       WindowState::Converting},
      {"conversion, Stop", Movie::Conversion, {&TForm1::StopBtn}, WindowState::Stopping},
      {"conversion, Pause, Stop",
       Movie::Conversion,
       {&TForm1::PauseBtn, &TForm1::StopBtn},
       WindowState::Stopping},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    bool looked = false;
    ButtonRow seen{};
    WindowState seenState{};
    // Buttons and state are read in the same go as the presses. For a conversion this happens
    // while the worker is held, so a passing state such as Stopping can be seen before the worker
    // acts on it and the window turns idle.
    auto pressAndLook = [&] {
      for (QToolButton* TForm1::*button : c.Presses) Click(Form1->*button);
      seen = CurrentButtons();
      seenState = Form1->WindowStateNow();
      looked = true;
    };
    if (c.Kind == Movie::Conversion) {
      AtTicks({{6, pressAndLook}});
      Form1->FileDlgAnswer = [this] { return PathIn("states.mvi"); };
      AnswerPropForm({});
      Form1->Conversion->ConvertVideoFile(Video("whole.ts"));
      // ConvertVideoFile returns long before tick 6, so the look has to be awaited. The act refers
      // to locals of this round, which is why the round may not go on until it has run.
      ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 20000));
    } else {
      if (c.Kind == Movie::Recording) {
        Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
        ClickNew(PathIn("states.mvi"));
      }
      pressAndLook();
    }
    EXPECT_EQ(seenState, c.State);
    EXPECT_EQ(seen, RowOf(c.State));
    StopIfRunning();
    EXPECT_EQ(CurrentButtons(), kIdleRow);
  }
}

// Drag events as a file manager sends them.
struct DragCase {
  const char* Name;
  // A function and not finished data, so that each case gets a fresh object just before its
  // events; the test takes it into a unique_ptr.
  std::function<QMimeData*()> Data;
  bool WhileRecording;
  bool Accepted;
};

// The caller owns the result. Drag events only point to their data, so it must live until the last
// event that uses it has been handled.
QMimeData* Files(const QStringList& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data->setUrls(urls);
  return data;
}

TEST_F(ConversionTest, DropTakesOneLocalFileWhileNoMovieRuns) {
  const DragCase cases[] = {
      {"OneVideo", [] { return Files({Video("n25.nut")}); }, false, true},
      {"TwoVideos",
       [] {
         return Files({Video("n25.nut"), Video("n30.mp4")});
       },
       false, false},
      {"WebAddress",
       [] {
         auto* data = new QMimeData;
         data->setUrls({QUrl("https://example.org/clip.mp4")});
         return data;
       },
       false, false},
      {"Text",
       [] {
         auto* data = new QMimeData;
         data->setText("clip.mp4");
         return data;
       },
       false, false},
      {"WhileRecording", [] { return Files({Video("n25.nut")}); }, true, false},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.WhileRecording) {
      Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
      ClickNew(PathIn("recording.mvi"));
      ASSERT_TRUE(Form1->MovieRunning());
    }
    bool askedForName = false;
    // Serves as a probe: being asked for the movie's name shows that the drop led to a conversion.
    // The empty answer then cancels it, so even the accepted case leaves no conversion running.
    Form1->FileDlgAnswer = [&] {
      askedForName = true;
      return QString();  // cancelled: nothing is made
    };
    std::unique_ptr<QMimeData> data(c.Data());
    const QPoint at(60, 50);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &enter);
    EXPECT_EQ(enter.isAccepted(), c.Accepted);
    // Sent even when the enter event was refused, which a real drag would not do. The drop handler
    // must therefore check the data and the running movie by itself.
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &drop);
    EXPECT_EQ(drop.isAccepted(), c.Accepted);
    QTest::qWait(50);  // the dialogs come once the drop has ended
    EXPECT_EQ(askedForName, c.Accepted);
    EXPECT_FALSE(Form1->Conversion->Running());
    StopIfRunning();
  }
}

TEST_F(ConversionTest, DroppedVideoIsConvertedThroughBothDialogs) {
  const QString movie = PathIn("dropped.mvi");
  const MovieChoice choice{"80", "60", "100%", "Floyd-Steinberg"};
  auto suggested = std::make_shared<QString>();
  AnswerFileDlg(movie, suggested);
  AnswerPropForm(choice);
  QSignalSpy finished(Form1->Conversion, &VideoConversion::Finished);
  std::unique_ptr<QMimeData> data(Files({Video("small30.nut")}));
  const QPoint at(200, 60);  // over the bars: the whole window takes the drop
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form1, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form1, &drop);
  ASSERT_TRUE(finished.wait(120000));
  EXPECT_EQ(*suggested, Video("small30.mvi"));
  EXPECT_TRUE(Bytes(movie) == Bytes(ConvertWithTool(Video("small30.nut"), choice)));
}

TEST_F(ConversionTest, PreviewPanelMenuOffersConversionWhileNoMovieRuns) {
  // Recording comes first on purpose: the idle round is the last and leaves the menu open, and the
  // rest of the test clicks in that open menu.
  for (const bool recording : {true, false}) {
    SCOPED_TRACE(recording ? "recording" : "idle");
    if (recording) {
      Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
      ClickNew(PathIn("recording.mvi"));
    }
    const QPoint at(50, 40);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Form1->Pv->mapToGlobal(at));
    QApplication::sendEvent(Form1->Pv, &event);
    EXPECT_EQ(Form1->Conversion->PvMenu->isVisible(), !recording);
    StopIfRunning();
  }
  QMenu* menu = Form1->Conversion->PvMenu;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().first()->text(), "Convert a video file...");

  // The item opens a file dialog for the video; then come New's two dialogs.
  const QString movie = PathIn("from-menu.mvi");
  const MovieChoice choice{"48", "44", "100%", "None"};
  QString title;
  bool opens = false;
  // Three answers are queued before the click, one for each dialog to come: the video, the movie's
  // name, the properties. Each recognises its dialog by identity, so they cannot answer for one
  // another.
  WhenModal([&](QWidget* modal) {
    QFileDialog* dlg = Form1->Conversion->VideoDlg;
    if (modal != dlg) return false;
    title = dlg->windowTitle();
    opens = dlg->acceptMode() == QFileDialog::AcceptOpen;
    auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return false;
    name->setText(Video("n24.avi"));
    static_cast<QDialog*>(dlg)->accept();
    return true;
  });
  auto suggested = std::make_shared<QString>();
  AnswerFileDlg(movie, suggested);
  AnswerPropForm(choice);
  // The click goes to the middle of the item in the menu, as the mouse would do it, instead of
  // triggering the action directly. The dialogs follow from there, so the test then waits for the
  // conversion to be running.
  QTest::mouseClick(menu, Qt::LeftButton, {},
                    menu->actionGeometry(menu->actions().first()).center());
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->Conversion->Running(); }, 20000));
  WaitForTheEnd();
  EXPECT_EQ(title, "Convert a video file");
  EXPECT_TRUE(opens);
  EXPECT_EQ(*suggested, Video("n24.mvi"));
  EXPECT_TRUE(Bytes(movie) == Bytes(ConvertWithTool(Video("n24.avi"), choice)));
}

TEST_F(ConversionTest, StopPartWayKeepsEveryWholeRecord) {
  const MovieChoice choice{"96", "80", "50%", "Floyd-Steinberg"};
  const QString full = ConvertWithTool(Video("whole.ts"), choice);
  const size_t fullRecords = Records(full).size();
  for (const int64_t at : {30, 17}) {  // between two pairs, and inside one
    SCOPED_TRACE(at);
    const QString movie = PathIn(QString("stopped-%1.mvi").arg(at));
    AtTicks({{at, [] { Click(Form1->StopBtn); }}});
    ConvertInWindow(Video("whole.ts"), movie, choice);
    EXPECT_EQ(CurrentButtons(), kIdleRow);
    const std::vector<QByteArray> records = Records(movie);
    // Two ticks make one record. Stop after tick 30 leaves 30 / 2 = 15 records; after tick 17 the
    // integer division gives 8, because the seventeenth tick has no partner yet and its half pair
    // is not written.
    EXPECT_EQ(records.size(), static_cast<size_t>(at / 2));
    EXPECT_LT(records.size(), fullRecords);
    const QString tool = ConvertWithTool(Video("whole.ts"), choice, QString("%1 stop\n").arg(at));
    EXPECT_TRUE(Bytes(movie) == Bytes(tool));
    EXPECT_EQ(Form1->Info->text() + "\n", LastTool.Err);
  }
}

TEST_F(ConversionTest, BarMovedPartWayChangesTheMovieFromThatTickOn) {
  const MovieChoice choice{"96", "80", "50%", "Floyd-Steinberg"};
  struct Case {
    const char* Bar;
    int Value;
    int64_t Tick;
  };
  const Case cases[] = {{"bright", 820, 20}, {"contr", 150, 25}, {"cth", 96, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bar);
    // Taken anew in each round and before the bar moves. An earlier round put its slider back, but
    // the exposure in the window's state decides which options are passed, and the tool has to
    // begin exactly where the window begins.
    const QStringList bars = BarArgs();  // where the window starts
    const std::vector<QByteArray> unmoved = Records(ConvertWithTool(Video("n25.nut"), choice));
    QSlider* bar = std::string(c.Bar) == "bright"  ? Form1->Bright
                   : std::string(c.Bar) == "contr" ? Form1->Contr
                                                   : Form1->Cth;
    const int before = bar->value();
    const QString movie = PathIn(QString("moved-%1.mvi").arg(c.Bar));
    AtTicks({{c.Tick, [&] { bar->setValue(c.Value); }}});
    ConvertInWindow(Video("n25.nut"), movie, choice);
    bar->setValue(before);

    // Becomes a line such as 20 bright 820: the tick, the bar, the new value. The names in the
    // table are thus also the words that brisklet-convert reads from its events file.
    const QString events = QString("%1 %2 %3\n").arg(c.Tick).arg(c.Bar).arg(c.Value);
    const QString tool = ConvertWithTool(Video("n25.nut"), choice, events, bars);
    EXPECT_TRUE(Bytes(movie) == Bytes(tool));
    const std::vector<QByteArray> moved = Records(movie);
    // The sizes must agree before the comparisons below, which walk through both lists by the
    // length of one.
    ASSERT_EQ(moved.size(), unmoved.size());
    // Whole records finished when the bar moved: 20 / 2 = 10 and 12 / 2 = 6. For tick 25 it is 12,
    // since that tick opens the thirteenth pair, which the move may already change.
    const size_t untouched = static_cast<size_t>(c.Tick / 2);  // records of the ticks before
    for (size_t i = 0; i < untouched; ++i) EXPECT_TRUE(moved[i] == unmoved[i]) << "record " << i;
    EXPECT_FALSE(std::equal(moved.begin() + untouched, moved.end(), unmoved.begin() + untouched));
  }
}

TEST_F(ConversionTest, PausedConversionWaitsAndWritesNothingUntilRecord) {
  const MovieChoice choice{"96", "80", "50%", "Floyd-Steinberg"};
  const QString movie = PathIn("paused.mvi");
  ButtonRow paused{};
  // The press comes after tick 21, in the middle of a pair. The buttons must show the pause at
  // once, although the worker still has tick 22 to do.
  AtTicks({{21, [&] {
              Click(Form1->PauseBtn);
              paused = CurrentButtons();
            }}});
  Form1->FileDlgAnswer = [movie] { return movie; };
  AnswerPropForm(choice);
  Form1->Conversion->ConvertVideoFile(Video("whole.ts"));
  // The pair under way is finished, then the conversion waits.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ticks->load() == 22; }, 20000));
  // The size is taken with the worker at rest and compared again 300 ms later, so that a worker
  // which went on converting or writing would be noticed.
  const qint64 size = QFileInfo(movie).size();
  QTest::qWait(300);
  EXPECT_EQ(Ticks->load(), 22);
  EXPECT_EQ(QFileInfo(movie).size(), size);
  EXPECT_TRUE(Form1->Conversion->Running());
  EXPECT_EQ(paused, kPausedRow);
  Click(Form1->RecBtn);
  EXPECT_EQ(CurrentButtons(), kRecordingRow);
  WaitForTheEnd();
  EXPECT_GT(Ticks->load(), 100);
  // Gives the tool the same story: pause at 21, and Record at 22, the tick at which the window's
  // conversion stood still. The length of the pause must leave no trace in the movie.
  const QString tool = ConvertWithTool(Video("whole.ts"), choice, "21 pause\n22 record\n");
  EXPECT_TRUE(Bytes(movie) == Bytes(tool));
}

TEST_F(ConversionTest, StopWhilePausedEndsTheWaitingConversion) {
  const MovieChoice choice{"64", "48", "100%", "Ordered"};
  const QString movie = PathIn("paused-stopped.mvi");
  AtTicks({{9, [] { Click(Form1->PauseBtn); }}});
  Form1->FileDlgAnswer = [movie] { return movie; };
  AnswerPropForm(choice);
  QSignalSpy finished(Form1->Conversion, &VideoConversion::Finished);
  Form1->Conversion->ConvertVideoFile(Video("whole.ts"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ticks->load() == 10; }, 20000));
  Click(Form1->StopBtn);
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_EQ(Ticks->load(), 10);
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  // Pause after tick 9 lets the pair finish at tick 10, which makes 10 / 2 = 5 records. Stop then
  // has to wake the worker, which would otherwise wait for Record, and may add no further tick.
  EXPECT_EQ(Records(movie).size(), 5u);
  EXPECT_TRUE(Bytes(movie) ==
              Bytes(ConvertWithTool(Video("whole.ts"), choice, "9 pause\n10 stop\n")));
}

TEST_F(ConversionTest, VideoThatCannotBeConvertedSaysWhyAndLeavesNoFile) {
  for (const char* name : {"text.txt", "sound.wav", "unknown_codec.avi"}) {
    SCOPED_TRACE(name);
    const QString movie = PathIn(QString(name) + ".mvi");
    const MovieChoice choice;
    auto box = ExpectMessageBox();
    // The movie's name and the properties are still asked for and the conversion starts, since
    // these files exist and can be opened. That they hold no usable video comes out in the worker,
    // so the box has to be awaited.
    ConvertInWindow(Video(name), movie, choice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
    const ToolRun tool = RunConvert(ChoiceArgs(choice) << Video(name) << PathIn("tool.mvi"));
    EXPECT_EQ(tool.Status, 1);
    EXPECT_EQ("brisklet-convert: " + box->Text + "\n", tool.Err);
    EXPECT_EQ(box->Title, "Error");
    EXPECT_FALSE(QFileInfo::exists(movie));
    EXPECT_EQ(CurrentButtons(), kIdleRow);
  }
}

TEST_F(ConversionTest, MissingVideoIsSaidBeforeAnyDialog) {
  const struct {
    QString Video, Message;
  } cases[] = {
      {PathIn("missing.mp4"), PathIn("missing.mp4") + ": cannot open: No such file or directory"},
      {Folder.path(), Folder.path() + ": cannot open: it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Video.toStdString());
    bool askedForName = false;
    Form1->FileDlgAnswer = [&] {
      askedForName = true;
      return QString();
    };
    auto box = ExpectMessageBox();
    Form1->Conversion->ConvertVideoFile(c.Video);
    // No waiting here: the check happens inside ConvertVideoFile, and the box must have been shown
    // and answered when the call returns. The name must not have been asked for by then.
    EXPECT_TRUE(box->Seen);
    EXPECT_EQ(box->Text, c.Message);
    EXPECT_FALSE(askedForName);
    EXPECT_EQ(CurrentButtons(), kIdleRow);
  }
}

TEST_F(ConversionTest, MovieNamedLikeTheVideoIsRefusedAndTheVideoKept) {
  const QString video = PathIn("keep.nut");
  // Works on a copy in the temporary folder, because the test names its own input as the movie to
  // write.
  ASSERT_TRUE(QFile::copy(Video("n25.nut"), video));
  const QByteArray original = Bytes(video);
  auto box = ExpectMessageBox();
  ConvertInWindow(video, video, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
  EXPECT_EQ(box->Text, video + " is the input; the movie needs a file of its own");
  EXPECT_TRUE(Bytes(video) == original);
  EXPECT_EQ(CurrentButtons(), kIdleRow);
}

TEST_F(ConversionTest, FailedWriteSaysCannotWriteFileAndKeepsTheWholeRecords) {
  const QString movie = PathIn("full.mvi");
  // The largest size of a record in a 96 by 80 movie: 4 + 4 * 12 * 80 = 3844 bytes, with eight
  // pixels to a byte of a row.
  constexpr int kWholeRecord = 4 + 4 * (96 / 8) * 80;
  std::shared_ptr<SeenMessageBox> box;
  {
    // Allows 16 + 11532 + 1000 = 12548 bytes, so a write fails partway through the movie and not
    // at its start. The limit holds only within these braces, while box is declared outside them
    // to be examined afterwards.
    FileSizeLimit limit(16 + 3 * kWholeRecord + 1000);
    box = ExpectMessageBox();
    ConvertInWindow(Video("n25.nut"), movie, {"96", "80", "100%", "Floyd-Steinberg"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
  }
  EXPECT_EQ(box->Text, "Cannot write file");
  EXPECT_EQ(box->Title, "Error");
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  const std::vector<QByteArray> records = Records(movie);
  EXPECT_GE(records.size(), 1u);
  qint64 recordBytes = 0;
  for (const QByteArray& r : records) recordBytes += r.size();
  EXPECT_EQ(QFileInfo(movie).size(), 16 + recordBytes);
  EXPECT_LE(QFileInfo(movie).size(), 16 + 3 * kWholeRecord + 1000);
}

TEST_F(ConversionTest, PipeAsTheMovieIsRefusedWithBriskletConvertsMessage) {
  const QString pipe = MakePipe(Folder.path(), "movie-pipe.mvi");
  const ToolRun tool = RunConvert(ChoiceArgs({}) << Video("n25.nut") << pipe);
  ASSERT_EQ(tool.Status, 1);
  ASSERT_TRUE(tool.Err.startsWith("brisklet-convert: ")) << tool.Err.toStdString();
  // Drops the 18 characters of the prefix checked above and the newline at the end. What remains
  // is the bare message, which the window's box must show word for word.
  const QString message = tool.Err.mid(18).chopped(1);
  EXPECT_EQ(message, "cannot write the movie to " + pipe + ": it is a pipe, not a file");
  bool asked = false;  // whether the save dialog asked to replace the pipe
  const struct {
    const char* Way;
    std::function<void()> Start;
  } cases[] = {
      {"recording",
       [&] {
         Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
         ClickNew(pipe);
       }},
      {"recording, named in the save dialog, which asks to replace it",
       [&] {
         Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
         Form1->FileDlg->setDirectory(Folder.path());
         WhenModal([&asked](QWidget* modal) {
           if (modal != Form1->FileDlg) return false;
           auto* name = Form1->FileDlg->findChild<QLineEdit*>("fileNameEdit");
           if (!name) return false;
           // The answer to the question is queued before Return is pressed. The file dialog asks
           // in an event loop of its own inside that key press, so anything placed after it would
           // come too late.
           WhenModal([&asked](QWidget* question) {
             auto* box = qobject_cast<QMessageBox*>(question);
             if (!box || !box->button(QMessageBox::Yes)) return false;
             asked = true;
             QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
             return true;
           });
           name->clear();
           // The typed name has no folder, so the directory set above decides where it points, and
           // the added suffix makes it the name of the existing pipe. That is what brings up the
           // question about replacing it.
           QTest::keyClicks(name, "movie-pipe");  // the dialog adds ".mvi"
           QTest::keyClick(name, Qt::Key_Return);
           return true;
         });
         AnswerPropForm({});
         Click(Form1->NewBtn);
       }},
      {"conversion",
       [&] {
         Form1->FileDlgAnswer = [pipe] { return pipe; };
         AnswerPropForm({});
         Form1->Conversion->ConvertVideoFile(Video("n25.nut"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Way);
    auto box = ExpectMessageBox();
    c.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
    WaitForTheEnd();
    ExpectErrorLeftIdle(*box, message);
    StopIfRunning();
  }
  EXPECT_TRUE(asked);
}

// A file name outside ASCII reads in the error box as it is spelled,
// whichever way its message came: the window's own look at the video, the
// check of the movie's name, and the conversion's own failure.
TEST_F(ConversionTest, ErrorBoxSpellsFileNamesOutsideAsciiAsTheyAre) {
  const QString name = QStringLiteral("Ünïcødé");
  const QString missing = PathIn(name + ".mp4");
  const QString folder = PathIn(name + ".mvi");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString text = PathIn(name + ".txt");
  ASSERT_TRUE(QFile::copy(Video("text.txt"), text));
  const ToolRun tool = RunConvert(ChoiceArgs({}) << text << PathIn("tool.mvi"));
  ASSERT_EQ(tool.Status, 1);
  ASSERT_TRUE(tool.Err.startsWith("brisklet-convert: ")) << tool.Err.toStdString();
  const QString notAVideo = tool.Err.mid(18).chopped(1);
  // Makes sure that the expected text was itself decoded correctly from the tool's output;
  // otherwise the box would be measured against a garbled name.
  ASSERT_TRUE(notAVideo.contains(text)) << notAVideo.toStdString();
  const struct {
    const char* Way;
    std::function<void()> Start;
    QString Message;
  } cases[] = {
      {"a video that is not there", [&] { Form1->Conversion->ConvertVideoFile(missing); },
       missing + ": cannot open: No such file or directory"},
      {"a folder as the movie of a recording",
       [&] {
         Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
         ClickNew(folder);
       },
       "cannot write the movie to " + folder + ": it is a folder"},
      {"a file that is no video",
       [&] {
         Form1->FileDlgAnswer = [this] { return PathIn("text.mvi"); };
         AnswerPropForm({});
         Form1->Conversion->ConvertVideoFile(text);
       },
       notAVideo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Way);
    auto box = ExpectMessageBox();
    c.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
    WaitForTheEnd();
    ExpectErrorLeftIdle(*box, c.Message);
    StopIfRunning();
  }
}

// A pipe that takes the movie's name while the properties dialog is up,
// after the name was found fit, is refused once opened, with the same
// message; the recording never writes into it.
TEST_F(ConversionTest, PipeSwappedInForTheMovieWhileThePropertiesAreAskedIsRefused) {
  const QString movie = PathIn("swapped.mvi");
  const QByteArray name = QFile::encodeName(movie);
  Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
  Form1->FileDlgAnswer = [movie] { return movie; };
  WhenModal([name](QWidget* modal) {
    if (modal != PropForm) return false;
    // At this point the name has already been accepted, and the pipe appears just before OK is
    // clicked. mkfifo fails if something already has the name, so a result of 0 also shows that no
    // movie file had been made yet.
    EXPECT_EQ(::mkfifo(name.constData(), 0600), 0);
    QTest::mouseClick(PropForm->Button1, Qt::LeftButton);
    return true;
  });
  // Takes what reaches the pipe, so that a recording into it never blocks.
  std::atomic<bool> done{false};
  std::atomic<qint64> reached{0};
  std::thread drain([&] {
    while (!done && ::access(name.constData(), F_OK) != 0) QThread::msleep(5);
    // With O_NONBLOCK a pipe opens for reading at once, without a writer. From then on a writer's
    // open does not block either, so a recording that wrongly went on would show up in the count
    // instead of hanging the test.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char bytes[4096];
    while (!done) {
      const ssize_t n = reader >= 0 ? ::read(reader, bytes, sizeof bytes) : 0;
      if (n > 0) reached += n;
      // Nothing to read comes as 0 when the pipe has no writer and as -1 when it has one with no
      // data yet. Both mean a short sleep and another try until done is set.
      if (n <= 0) QThread::msleep(5);
    }
    if (reader >= 0) ::close(reader);
  });
  auto box = ExpectMessageBox();
  Click(Form1->NewBtn);
  // Kept in a variable and asserted only after the join. An ASSERT that returned while the thread
  // was still joinable would end the whole program through std::terminate.
  const bool seen = QTest::qWaitFor([&] { return box->Seen; }, 3000);
  StopIfRunning();
  done = true;
  drain.join();
  ASSERT_TRUE(seen) << "the movie went into the pipe";
  ExpectErrorLeftIdle(*box, "cannot write the movie to " + movie + ": it is a pipe, not a file");
  EXPECT_EQ(reached.load(), 0);
  // The refusal leaves the pipe where it is: it was not made by the window, so the window must not
  // delete it.
  EXPECT_TRUE(QFileInfo(movie).exists());
}

// Stop comes while the worker waits for a writer, or at once,
// perhaps before the worker has begun to wait.
TEST_F(ConversionTest, StopEndsTheConversionOfAPipeThatNothingWritesInto) {
  for (const int waitMs : {200, 0}) {
    SCOPED_TRACE(waitMs);
    // Both rounds share one folder, so each needs a pipe name of its own; the first pipe is still
    // there in the second round.
    const QString pipe = MakePipe(Folder.path(), waitMs ? "video-pipe-waited" : "video-pipe");
    const QString movie = PathIn("never.mvi");
    Form1->FileDlgAnswer = [movie] { return movie; };
    AnswerPropForm({});
    auto box = ExpectMessageBox();
    Form1->Conversion->ConvertVideoFile(pipe);
    ASSERT_TRUE(Form1->Conversion->Running());
    if (waitMs) QTest::qWait(waitMs);
    Click(Form1->StopBtn);
    EXPECT_EQ(CurrentButtons(), RowOf(WindowState::Stopping));
    // The outcome is noted before the rescue below. If Stop did not work, the writer frees the
    // worker and the test can finish, yet the failure is still reported.
    const bool ended = QTest::qWaitFor([] { return !Form1->Conversion->Running(); }, 10000);
    if (!ended) WriteNothingInto(pipe);  // lets a worker that is still waiting end
    EXPECT_TRUE(ended) << "the window waits for the pipe";
    WaitForTheEnd();
    // Turns the event loop a little longer, so that an error box which came only after the end of
    // the conversion would still be seen.
    QTest::qWait(50);
    EXPECT_FALSE(box->Seen) << box->Text.toStdString();  // the user stopped it: nothing to say
    EXPECT_EQ(CurrentButtons(), kIdleRow);
    EXPECT_FALSE(QFileInfo::exists(movie));
    StopIfRunning();
  }
}

// A program already waiting to write into the pipe when the video is chosen
// gets the worker as its reader: the window's look at the video before the
// dialogs (here kept up for half a second) lets no waiting writer go on, which
// would find no reader once it wrote. The movie is the one of the same video
// given as a file.
TEST_F(ConversionTest, WriterAlreadyWaitingOnThePipeGivesTheWholeVideo) {
  const QString file = PathIn("from-file.mvi");
  ConvertInWindow(Video("n25.ts"), file, {});
  QFile video(Video("n25.ts"));
  ASSERT_TRUE(video.open(QIODevice::ReadOnly));
  const QByteArray whole = video.readAll();
  const QString pipe = MakePipe(Folder.path(), "waiting-pipe");
  const QString movie = PathIn("from-pipe.mvi");
  test::QuietPipeWriter writer(QFile::encodeName(pipe).toStdString(),
                               std::vector<uint8_t>(whole.begin(), whole.end()));
  QTest::qWait(100);  // the writer waits in open()
  Form1->FileDlgAnswer = [movie] { return movie; };
  std::optional<std::chrono::steady_clock::time_point> shown;
  WhenModal([&shown](QWidget* modal) {
    if (modal != PropForm) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!shown) shown = now;
    // Returns false until the dialog has been up for half a second, so the look is repeated; the
    // time of the first sight is kept in shown, outside the callback. Only then is OK clicked, and
    // the worker can start to read.
    if (now - *shown < std::chrono::milliseconds(500)) return false;
    QTest::mouseClick(PropForm->Button1, Qt::LeftButton);
    return true;
  });
  auto box = ExpectMessageBox();
  Form1->Conversion->ConvertVideoFile(pipe);
  // Written turns true only if the writer got rid of all its bytes, which needs a reader that
  // stays. It is noted before Close, so that the closing cannot influence the result.
  const bool written = QTest::qWaitFor([&] { return writer.Written(); }, 10000);
  // Must come before the wait below: as long as the writer holds the pipe open, the reader sees no
  // end of file and the conversion would wait for more.
  writer.Close();  // the end of the video
  EXPECT_TRUE(written) << "the writer found no reader";
  WaitForTheEnd();
  QTest::qWait(50);
  EXPECT_FALSE(box->Seen) << box->Text.toStdString();
  EXPECT_EQ(Bytes(movie), Bytes(file));
}

// A program that opens the pipe and goes quiet, before the video's first
// bytes or within them, keeps the worker waiting in FFmpeg's read: Stop ends
// the conversion all the same, and the movie keeps its whole records.
TEST_F(ConversionTest, StopEndsTheConversionOfAPipeWhoseWriterGoesQuiet) {
  QFile video(Video("n25.ts"));  // 100 frames, 105 KiB
  ASSERT_TRUE(video.open(QIODevice::ReadOnly));
  const QByteArray whole = video.readAll();
  const struct {
    const char* Name;
    qsizetype Bytes;  // written before the writer goes quiet
  } cases[] = {{"nothing written", 0}, {"the first half written", whole.size() / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString pipe = MakePipe(Folder.path(), c.Bytes ? "half-pipe" : "quiet-pipe");
    const QString movie = PathIn(c.Bytes ? "half.mvi" : "quiet.mvi");
    // The first case hands over an empty vector: the writer opens the pipe, which lets the
    // worker's own open succeed, and then sends nothing. The wait is then in the read and no
    // longer for a writer.
    test::QuietPipeWriter writer(QFile::encodeName(pipe).toStdString(),
                                 std::vector<uint8_t>(whole.begin(), whole.begin() + c.Bytes));
    std::atomic<int64_t> ticks{0};
    Form1->Conversion->AfterTick = [&ticks](int64_t done) { ticks = done; };
    Form1->FileDlgAnswer = [movie] { return movie; };
    AnswerPropForm({});
    auto box = ExpectMessageBox();
    Form1->Conversion->ConvertVideoFile(pipe);
    ASSERT_TRUE(Form1->Conversion->Running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.Written(); }, 10000));
    // Half the video is some 32 ticks, converted long before the wait is over.
    if (c.Bytes) {
      // That the bytes are written does not mean they are converted, since a pipe buffers them.
      // Ten ticks are five pairs, which is where the minimum of 5 records below comes from.
      ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 10; }, 10000));
    }
    // Gives the worker time to use up what it has and to settle in the read. Stop pressed earlier
    // might meet it between two ticks, which is not the case under test.
    QTest::qWait(300);
    Click(Form1->StopBtn);
    EXPECT_EQ(CurrentButtons(), RowOf(WindowState::Stopping));
    const bool ended = QTest::qWaitFor([] { return !Form1->Conversion->Running(); }, 10000);
    if (!ended) writer.Close();  // lets a worker that still waits end
    EXPECT_TRUE(ended) << "Stop waits for the pipe";
    WaitForTheEnd();
    QTest::qWait(50);
    EXPECT_FALSE(box->Seen) << box->Text.toStdString();  // the user stopped it: nothing to say
    EXPECT_EQ(CurrentButtons(), kIdleRow);
    if (!c.Bytes) {
      // With no bytes there was no first picture, so not even a movie with an empty header may be
      // left behind.
      EXPECT_FALSE(QFileInfo::exists(movie));
    } else {
      MovieContents contents;
      ASSERT_TRUE(ReadMovieFile(QFile::encodeName(movie).toStdString(), contents).ok());
      EXPECT_TRUE(ValidateMovie(contents).ok());
      EXPECT_GE(contents.Records.size(), 5u);
      // Read here directly and not through Records, because the test needs the Cut mark of the
      // last record: a stop in the middle of a read may not leave a partial one.
      EXPECT_FALSE(contents.Records.back().Cut);
      EXPECT_TRUE(Form1->Info->text().endsWith(" kbytes"));
    }
    StopIfRunning();
  }
}

}  // namespace
}  // namespace brisklet::test
