// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the user meets it: its look, the movie buttons through
// New, Record, Pause and Stop, and what New does when a dialog says no or
// the file cannot be made.
#include "shell/Control.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <string>

#include "encoder/encoder.h"
#include "shell/Frame.h"
#include "shell/Prop.h"
#include "shell_test_support.h"
#include "tests/support/file_size_limit.h"

namespace brisklet::test {
namespace {

// Drives the real main window by clicks, keys and timer ticks and checks the buttons, the status
// line, the encoder state and the movie file on disk. The fixture gives each test a fresh folder
// and a counting picture source, but Form1, FrameForm and PropForm are shared, so a test has to
// put back what it changes. A click on New does not return until its dialogs are closed, so their
// answers are set up before the click. After that, ticks come only while the event loop runs,
// which RunTicks and qWaitFor see to.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    auto source = std::make_unique<MovingPictureSource>();
    // Taken before the move, which leaves the unique_ptr empty. The window owns the source from
    // then on; this pointer is only for reading its counter.
    Source = source.get();
    Form1->SetFrameSource(std::move(source));
  }
  // Also runs after a failed ASSERT, so a movie left running does not reach the next test. It
  // comes before the fixture's members are destroyed, so the movie has stopped when its folder is
  // removed.
  void TearDown() override { StopIfRunning(); }

  QString PathIn(const QString& name) const { return Folder.filePath(name); }
  // Lets the timer run until n more ticks have gone by.
  void RunTicks(int n) {
    // The counter does not start again at each call, so the goal is counted from where it stands:
    // at 5 grabs, three more ticks means waiting for 8.
    const int until = Source->Grabs + n;
    // The wait runs the event loop, which is what lets the timer fire. On a timeout the ASSERT
    // leaves only this function, and the calling test goes on with its next step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Source->Grabs >= until; }, 10000));
  }

  // Removed with its contents when the fixture is destroyed.
  QTemporaryDir Folder;
  MovingPictureSource* Source = nullptr;
};

// One widget as it must look while no movie is open. Name is the Qt object name and Place is
// relative to the widget's parent.
struct Placed {
  const char* Name;
  QRect Place;
  const char* Hint;
  bool Enabled, Visible;
};

TEST_F(MainWindowTest, ComponentsSitWhereTheWindowPutsThem) {
  // RecBtn and PauseBtn have the same rectangle, so only one of them may be visible at a time; at
  // rest it is RecBtn, greyed out until New has made a movie.
  const Placed cases[] = {
      {"NewBtn", {8, 104, 25, 22}, "New video (Ctrl+N)", true, true},
      {"RecBtn", {32, 104, 57, 22}, "Record (Ctrl+R)", false, true},
      {"StopBtn", {88, 104, 25, 22}, "Stop (Ctrl+E)", false, true},
      {"Bright", {136, 8, 145, 30}, "Brightness", true, true},
      {"Contr", {136, 40, 145, 30}, "Contrast", true, true},
      {"Cth", {136, 70, 145, 30}, "Compression level", true, true},
      {"PauseBtn", {32, 104, 57, 22}, "Pause (Ctrl+P)", true, false},
      {"Image2", {120, 10, 17, 17}, "", true, true},
      {"Image3", {120, 42, 17, 17}, "", true, true},
      {"Image4", {120, 74, 17, 17}, "", true, true},
      {"Pv", {8, 8, 105, 89}, "", true, true},
      {"SpeedButton1", {259, 104, 23, 22}, "Help (F1)", true, true},
      {"Info", {117, 110, 140, 15}, "", true, true},
  };
  for (const Placed& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* w = Form1->findChild<QWidget*>(c.Name);
    // An ASSERT, since the checks below go through the pointer.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), c.Place);
    EXPECT_EQ(w->toolTip(), c.Hint);
    EXPECT_EQ(w->isEnabled(), c.Enabled);
    // Qt calls a widget visible only when its parents are shown too, so this needs the main window
    // to be on the screen.
    EXPECT_EQ(w->isVisible(), c.Visible);
  }
  for (const char* name : {"NewBtn", "RecBtn", "StopBtn", "PauseBtn", "SpeedButton1"}) {
    auto* button = Form1->findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->autoRaise()) << name;  // flat speed buttons
    EXPECT_FALSE(button->icon().isNull()) << name;
  }
  for (const char* name : {"Image2", "Image3", "Image4"}) {
    auto* image = Form1->findChild<QLabel*>(name);
    // The size in device independent pixels is the pixmap's size divided by its pixel ratio, so a
    // 32 by 32 pixmap with ratio 2 passes as well.
    EXPECT_EQ(image->pixmap().deviceIndependentSize(), QSizeF(16, 16)) << name;
  }
}

TEST_F(MainWindowTest, WindowHasItsCaptionSizeColourAndFonts) {
  EXPECT_EQ(Form1->windowTitle(), "Brisklet Converter for SL45i");
  EXPECT_EQ(Form1->size(), QSize(284, 128));
  EXPECT_EQ(Form1->pos(), QPoint(508, 111));              // where it is first shown
  EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize());  // no resizing
  EXPECT_EQ(Form1->palette().color(QPalette::Window), QColor(216, 232, 240));
  EXPECT_EQ(Form1->font().pixelSize(), 11);
  EXPECT_EQ(Form1->Info->font().pixelSize(), 8);
  // QFontInfo describes the font that was really found on the system, while QFont only repeats
  // what was asked for.
  EXPECT_TRUE(QFontInfo(Form1->Info->font()).fixedPitch());
  EXPECT_EQ(Form1->Info->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(Form1->Info->alignment(), Qt::AlignCenter);
  EXPECT_FALSE(Form1->Info->text().isEmpty());
  EXPECT_EQ(Form1->Pv->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(Form1->Pv->frameShadow(), QFrame::Sunken);
  EXPECT_TRUE(Form1->Pv->text().isEmpty());
  const Qt::WindowFlags flags = Form1->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(MainWindowTest, TrackBarsHaveTheirRangesTicksAndStartPositions) {
  struct Bar {
    QSlider* Slider;
    int Max, Ticks, Start;
  };
  const Bar cases[] = {
      {Form1->Bright, 1024, 64, 512}, {Form1->Contr, 1024, 64, 512}, {Form1->Cth, 128, 8, 0}};
  for (const Bar& c : cases) {
    SCOPED_TRACE(c.Slider->objectName().toStdString());
    EXPECT_EQ(c.Slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(c.Slider->minimum(), 0);
    EXPECT_EQ(c.Slider->maximum(), c.Max);
    EXPECT_EQ(c.Slider->tickInterval(), c.Ticks);
    EXPECT_NE(c.Slider->tickPosition(), QSlider::NoTicks);
    // Holds only while the bars stand where the window first put them, which is why the test that
    // moves them sets them back at its end.
    EXPECT_EQ(c.Slider->value(), c.Start);
    // Tested as a bit, because the stronger focus policies include TabFocus.
    EXPECT_TRUE(c.Slider->focusPolicy() & Qt::TabFocus);  // Tab reaches it, arrows move it
  }
}

TEST_F(MainWindowTest, TimerAndSaveDialogAreSetUp) {
  // Qt's default coarse timer may be off by about five percent, which would show in the pace of
  // the movie.
  EXPECT_EQ(Form1->Timer1->timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(Form1->Timer1->isActive());
  // The value before any movie. New sets its own interval, 63 with the default choices in the next
  // test, so this has to be read before a first New.
  EXPECT_EQ(Form1->Timer1->interval(), 50);
  QFileDialog* dlg = Form1->FileDlg;
  EXPECT_EQ(dlg->windowTitle(), "New video");
  EXPECT_EQ(dlg->nameFilters(), QStringList({"Brisklet files (*.mvi)", "All files (*.*)"}));
  EXPECT_EQ(dlg->defaultSuffix(), "mvi");
  EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
  // With this option off the dialog itself asks before it takes an existing name;
  // SaveDialogAsksBeforeOverwriting goes through that question.
  EXPECT_FALSE(dlg->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_TRUE(dlg->isSizeGripEnabled());
}

TEST_F(MainWindowTest, ButtonsFollowNewRecordPauseRecordStop) {
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  const QString path = PathIn("steps.mvi");
  ClickNew(path);
  // New makes the file and starts the timer but records nothing yet, so it leaves the same buttons
  // as Pause does.
  EXPECT_EQ(CurrentButtons(), kPausedRow);
  EXPECT_TRUE(Form1->Timer1->isActive());
  EXPECT_EQ(Form1->Timer1->interval(), 63);
  EXPECT_TRUE(FrameForm->isVisible());
  RunTicks(3);
  Click(Form1->RecBtn);
  EXPECT_EQ(CurrentButtons(), kRecordingRow);
  EXPECT_TRUE(Form1->State().RecordRequested);
  RunTicks(4);
  Click(Form1->PauseBtn);
  EXPECT_EQ(CurrentButtons(), kPausedRow);
  EXPECT_FALSE(Form1->State().RecordRequested);
  RunTicks(2);
  Click(Form1->RecBtn);
  EXPECT_EQ(CurrentButtons(), kRecordingRow);
  RunTicks(4);
  Click(Form1->StopBtn);
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  EXPECT_FALSE(Form1->Timer1->isActive());
  EXPECT_FALSE(FrameForm->isVisible());
  EXPECT_EQ(Form1->State().Writer.Handle, -1);
  char status[kStatusTextSize];
  FormatStatusText(Form1->State(), status);
  EXPECT_EQ(Form1->Info->text(), status);  // the final counts, shown at Stop
  EXPECT_GT(Form1->State().RecordedTickCount, 0);
  // BytesWritten does not count the 16 bytes of the header. The sum equals the file size only if
  // Stop left nothing unwritten.
  EXPECT_EQ(QFileInfo(path).size(), 16 + Form1->State().Writer.BytesWritten);
}

TEST_F(MainWindowTest, CancelInTheSaveDialogOpensNothingAndMakesNoFile) {
  bool propertiesShown = false;
  // Points the dialog at the test's own folder, so that a file made by mistake would be found by
  // the isEmpty check below.
  Form1->FileDlg->setDirectory(Folder.path());
  // A handler returns false for a window that is not its own and true once it has dealt with it.
  // It may capture locals by reference, because the click on New returns before they go.
  WhenModal([&](QWidget* modal) {
    if (modal == PropForm) propertiesShown = true;
    if (modal != Form1->FileDlg) return false;
    if (auto* name = Form1->FileDlg->findChild<QLineEdit*>("fileNameEdit")) {
      // Gives the dialog a usable name, so that Escape has a real answer to throw away.
      QTest::keyClicks(name, "never");
    }
    QTest::keyClick(Form1->FileDlg, Qt::Key_Escape);
    return true;
  });
  Click(Form1->NewBtn);
  EXPECT_FALSE(propertiesShown);
  EXPECT_FALSE(PropForm->isVisible());
  EXPECT_TRUE(QDir(Folder.path()).isEmpty());
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  EXPECT_FALSE(FrameForm->isVisible());
}

TEST_F(MainWindowTest, SaveDialogAnswerIsTheMovieFile) {
  Form1->FileDlg->setDirectory(Folder.path());
  WhenModal([](QWidget* modal) {
    if (modal != Form1->FileDlg) return false;
    auto* name = Form1->FileDlg->findChild<QLineEdit*>("fileNameEdit");
    // The field is found by the name Qt gives it in its own file dialog; a dialog without it is
    // left alone.
    if (!name) return false;
    name->clear();
    QTest::keyClicks(name, "typed");  // the dialog adds ".mvi"
    QTest::keyClick(name, Qt::Key_Return);
    return true;
  });
  // New asks for the file first and the properties second, both inside the one click, so both
  // answers have to be waiting by now.
  AnswerPropForm({"40", "40", "100%", "None"});
  Click(Form1->NewBtn);
  EXPECT_EQ(CurrentButtons(), kPausedRow);
  Click(Form1->StopBtn);
  EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList({"typed.mvi"}));
}

TEST_F(MainWindowTest, SaveDialogAsksBeforeOverwriting) {
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "Yes" : "No");
    const QString path = PathIn("exists.mvi");
    QFile old(path);
    // Opening for writing empties the file, so both rounds start with the same 14 bytes.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older movie");
    old.close();
    Form1->FileDlg->setDirectory(Folder.path());
    bool asked = false;
    WhenModal([&](QWidget* modal) {
      if (modal != Form1->FileDlg) return false;
      auto* name = Form1->FileDlg->findChild<QLineEdit*>("fileNameEdit");
      if (!name) return false;
      // Set up before Return is pressed, because the question opens inside that key press and
      // holds it until it is answered.
      WhenModal([&](QWidget* question) {
        auto* box = qobject_cast<QMessageBox*>(question);
        if (!box) return false;
        asked = true;
        QTest::mouseClick(box->button(overwrite ? QMessageBox::Yes : QMessageBox::No),
                          Qt::LeftButton);
        return true;
      });
      name->clear();
      QTest::keyClicks(name, "exists");
      QTest::keyClick(name, Qt::Key_Return);
      // After No the file dialog stays open with its name, and the click on New would never
      // return. After Yes it has closed already.
      if (Form1->FileDlg->isVisible()) QTest::keyClick(Form1->FileDlg, Qt::Key_Escape);
      return true;
    });
    AnswerPropForm({"40", "40", "100%", "None"});
    Click(Form1->NewBtn);
    EXPECT_TRUE(asked);
    EXPECT_EQ(CurrentButtons(), overwrite ? kPausedRow : kIdleRow);
    StopIfRunning();
    // 14 is the length of the old text, left untouched after No. 16 is a new movie with its header
    // alone, since Record was not pressed.
    EXPECT_EQ(QFileInfo(path).size(), overwrite ? 16 : 14);
    CancelWatchers();  // the properties dialog was never reached after No
  }
}

TEST_F(MainWindowTest, CancelInThePropertiesDialogMakesNoFile) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel button");
    const QString path = PathIn("cancelled.mvi");
    // Gives New the path without anybody working the file dialog. The path is captured by value
    // because the function stays in Form1 after this round's local has gone.
    Form1->FileDlgAnswer = [path] { return path; };
    WhenModal([closeBox](QWidget* modal) {
      if (modal != PropForm) return false;
      if (closeBox) {
        PropForm->close();
      } else {
        QTest::mouseClick(PropForm->Button2, Qt::LeftButton);
      }
      return true;
    });
    Click(Form1->NewBtn);
    // The file may be made only after OK, so that Cancel leaves nothing behind and harms no older
    // file.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(CurrentButtons(), kIdleRow);
    EXPECT_FALSE(Form1->Timer1->isActive());
    EXPECT_FALSE(FrameForm->isVisible());
    EXPECT_EQ(Form1->State().Writer.Handle, -1);
  }
}

// How the user can close the properties dialog from the keyboard, and whether New goes on.
struct PropAnswer {
  const char* How;
  std::function<void()> Close;
  bool MakesMovie;
};

TEST_F(MainWindowTest, PropertiesDialogKeysAreOKAndCancel) {
  const PropAnswer answers[] = {
      {"Escape", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
      // OK is the default button: Return in a field means OK.
      {"Return", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, true},
      {"OK button", [] { QTest::mouseClick(PropForm->Button1, Qt::LeftButton); }, true},
  };
  for (const PropAnswer& answer : answers) {
    SCOPED_TRACE(answer.How);
    const QString path = PathIn("answered.mvi");
    Form1->FileDlgAnswer = [path] { return path; };
    WhenModal([&answer](QWidget* modal) {
      // The key is sent to the widget with the focus, so the handler waits until there is one.
      if (modal != PropForm || !QApplication::focusWidget()) return false;
      answer.Close();
      // A key the dialog ignores must fail the test, not leave it waiting.
      if (PropForm->isVisible()) PropForm->done(-1);
      return true;
    });
    Click(Form1->NewBtn);
    EXPECT_EQ(QFile::exists(path), answer.MakesMovie);
    EXPECT_EQ(CurrentButtons(), answer.MakesMovie ? kPausedRow : kIdleRow);
    EXPECT_EQ(Form1->Timer1->isActive(), answer.MakesMovie);
    EXPECT_EQ(FrameForm->isVisible(), answer.MakesMovie);
    StopIfRunning();
    EXPECT_EQ(Form1->State().Writer.Handle, -1);
    // Return and the OK button both expect a file; without this the second would find the one the
    // first had made.
    QFile::remove(path);
  }
}

TEST_F(MainWindowTest, FileThatCannotBeMadeGivesTheErrorBoxAndStaysIdle) {
  // Root writes anywhere a folder exists, so these fail for every user: a
  // folder that is a plain file, and a folder in /proc.
  QFile plain(PathIn("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const QString paths[] = {PathIn("plain/movie.mvi"), "/proc/brisklet-none/movie.mvi",
                           PathIn("missing/folder/movie.mvi")};
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    // The box opens and blocks inside the click on New, so the watcher has to be there first.
    auto box = ExpectMessageBox();
    ClickNew(path);
    ExpectErrorLeftIdle(*box, "Cannot create file");
  }
  // And the user can try again.
  ClickNew(PathIn("second-try.mvi"));
  // A failed New must leave nothing open that keeps the next one from starting.
  EXPECT_EQ(CurrentButtons(), kPausedRow);
}

TEST_F(MainWindowTest, HeaderThatCannotBeWrittenStartsNoMovie) {
  const QString path = PathIn("no-header.mvi");
  std::shared_ptr<SeenMessageBox> box;
  {
    // Eight bytes is half of the 16 byte header: the file can be made, but its header cannot be
    // written in full. The limit ends with the block, before the checks.
    FileSizeLimit limit(8);
    box = ExpectMessageBox();
    ClickNew(path);
  }
  ExpectErrorLeftIdle(*box, "Cannot write file");
  EXPECT_FALSE(QFileInfo::exists(path)) << "a movie without its header is removed";
}

TEST_F(MainWindowTest, FailedWriteWhileRecordingStopsAndSaysSo) {
  const QString path = PathIn("full.mvi");
  // The size of a record that covers the whole picture: 4 bytes of prefix and four subframes of 12
  // bytes by 80 rows, 4 + 4 * 960 = 3844.
  constexpr int kWholeRecord = 4 + 4 * (96 / 8) * 80;
  std::shared_ptr<SeenMessageBox> box;
  {
    // Comes to 12548 bytes. Three whole records end at 11548, so a fourth one would break off
    // after 1000 bytes; smaller records may let more of them fit.
    FileSizeLimit limit(16 + 3 * kWholeRecord + 1000);
    ClickNew(path, {"96", "80", "100%", "Ordered"});
    Click(Form1->RecBtn);
    // This failure comes from a timer tick and not from a click, so the watcher only has to be set
    // before the event loop runs again.
    box = ExpectMessageBox();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Seen; }, 20000));
  }
  ExpectErrorLeftIdle(*box, "Cannot write file");
  // What was written before stays: the header and whole records, back to back.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GE(bytes.size(), 16 + kWholeRecord);
  qsizetype at = 16;
  int records = 0;
  while (at < bytes.size()) {
    ASSERT_LE(at + 4, bytes.size());
    // Plain char may be signed, and a value above 127 would then come out negative.
    const int w = static_cast<uint8_t>(bytes[at + 2]), h = static_cast<uint8_t>(bytes[at + 3]);
    // Steps over the prefix and the four subframes. A record of 96 by 80 moves it from 16 to 3860.
    at += 4 + 4 * (w / 8) * h;
    ++records;
  }
  // The walk lands exactly on the end only if the last record is whole; a piece of one would carry
  // it past.
  EXPECT_EQ(at, bytes.size());
  EXPECT_GE(records, 1);
  // The status line counts what the file keeps: two ticks a record, and one
  // more when Record came between the two ticks of a pair.
  const QStringList words = Form1->Info->text().split(' ');
  // A text such as "6 frames, 11 kbytes" splits into four words, with the numbers at 0 and 2.
  ASSERT_EQ(words.size(), 4) << Form1->Info->text().toStdString();
  const int frames = words[0].toInt();
  EXPECT_TRUE(frames == 2 * records || frames == 2 * records + 1) << frames << " frames";
  // Whole kilobytes, rounded down and without the header: three whole records are 11532 bytes and
  // show as 11.
  EXPECT_EQ(words[2].toLongLong(), (bytes.size() - 16) >> 10);
}

TEST_F(MainWindowTest, ExposureFollowsTheBarsOnlyWhenTheyMove) {
  // At start-up the bars stand at 512 but the exposure keeps its
  // program-start values: nothing has moved yet.
  EXPECT_EQ(Form1->State().BrightnessOffset, 0);
  EXPECT_EQ(Form1->State().ContrastDivisor, 1024);
  struct Move {
    QSlider* Bar;
    QAbstractSlider::SliderAction Action;
  };
  const Move moves[] = {{Form1->Bright, QAbstractSlider::SliderPageStepAdd},
                        {Form1->Contr, QAbstractSlider::SliderPageStepSub},
                        {Form1->Contr, QAbstractSlider::SliderToMaximum},
                        {Form1->Bright, QAbstractSlider::SliderToMinimum}};
  auto reference = std::make_unique<EncoderState>();
  for (const Move& m : moves) {
    m.Bar->triggerAction(m.Action);
    // BrightChange takes both bars at once, so the reference gets both values after each move,
    // also when only one has changed.
    BrightChange(*reference, Form1->Bright->value(), Form1->Contr->value());
    EXPECT_EQ(Form1->State().BrightnessOffset, reference->BrightnessOffset);
    EXPECT_EQ(Form1->State().ContrastDivisor, reference->ContrastDivisor);
  }
  // The compression bar has no handler: it is read at the ticks.
  const int offset = Form1->State().BrightnessOffset;
  Form1->Cth->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Form1->State().BrightnessOffset, offset);
  // Puts the shared window's bars back to where TrackBarsHaveTheirRangesTicksAndStartPositions
  // expects them.
  Form1->Cth->setValue(0);
  Form1->Bright->setValue(512);
  Form1->Contr->setValue(512);
}

TEST_F(MainWindowTest, StatusLabelFollowsEverySixteenthTickAndStop) {
  ClickNew(PathIn("status.mvi"), {"40", "40", "100%", "None"});
  Form1->Timer1->stop();  // the ticks are made here, one by one
  Click(Form1->RecBtn);
  EncoderState& state = Form1->State();
  int refreshes = 0;
  // Makes at least 40 ticks, then one more if the count has just reached a multiple of 16, so that
  // the loop ends between two refreshes. From 8, for example, 40 ticks lead to 48 and it goes on
  // to 49.
  for (int i = 0; i < 40 || state.TickCount % 16 == 0; ++i) {
    const QString before = Form1->Info->text();
    Form1->Timer1Timer();
    char status[kStatusTextSize];
    FormatStatusText(state, status);
    SCOPED_TRACE(state.TickCount);
    if (state.TickCount % 16 == 0) {
      EXPECT_EQ(Form1->Info->text(), status);
      ++refreshes;
    } else {
      EXPECT_EQ(Form1->Info->text(), before);  // the counts grow, the label waits
    }
  }
  // Any 40 ticks in a row pass at least two multiples of 16.
  EXPECT_GE(refreshes, 2);
  // Stop shows the counts of that moment, between two refreshes.
  ASSERT_NE(state.TickCount % 16, 0);
  Click(Form1->StopBtn);
  char status[kStatusTextSize];
  FormatStatusText(state, status);
  EXPECT_EQ(Form1->Info->text(), status);
  // Spells the text out, so that a change in FormatStatusText itself is noticed too; the checks
  // above only compare the label with that function.
  EXPECT_EQ(Form1->Info->text().toStdString(),
            std::to_string(state.RecordedTickCount) + " frames, " +
                std::to_string(state.Writer.BytesWritten >> 10) + " kbytes");
}

TEST_F(MainWindowTest, ClosingTheFrameWindowStopsTheMovie) {
  const QString path = PathIn("closed.mvi");
  ClickNew(path, {"48", "44", "100%", "None"});
  Click(Form1->RecBtn);
  RunTicks(5);
  // Closing the picture window has to do all that the Stop button does, so the checks are the same
  // as after Stop.
  FrameForm->close();
  EXPECT_EQ(CurrentButtons(), kIdleRow);
  EXPECT_FALSE(Form1->Timer1->isActive());
  EXPECT_FALSE(FrameForm->isVisible());
  EXPECT_EQ(Form1->State().Writer.Handle, -1);
  char status[kStatusTextSize];
  FormatStatusText(Form1->State(), status);
  EXPECT_EQ(Form1->Info->text(), status);
  EXPECT_EQ(QFileInfo(path).size(), 16 + Form1->State().Writer.BytesWritten);
}

TEST_F(MainWindowTest, SecondNewKeepsTheChoicesAndTheFramePlace) {
  ClickNew(PathIn("first.mvi"), {"56", "60", "50%", "Ordered"});
  FrameForm->move(321, 234);
  // The window system may carry out a move later, and stopping before that could keep the old
  // place.
  ASSERT_TRUE(QTest::qWaitFor([] { return FrameForm->pos() == QPoint(321, 234); }, 5000));
  Click(Form1->StopBtn);
  QStringList seen;
  WhenModal([&seen](QWidget* modal) {
    if (modal != PropForm) return false;
    // Read before the height is changed, so these are the choices kept from the first movie.
    seen = {PropForm->W->currentText(), PropForm->H->currentText(), PropForm->Z->currentText(),
            PropForm->D->currentText()};
    PropForm->H->setCurrentText("40");
    QTest::mouseClick(PropForm->Button1, Qt::LeftButton);
    return true;
  });
  Form1->FileDlgAnswer = [this] { return PathIn("second.mvi"); };
  Click(Form1->NewBtn);
  EXPECT_EQ(seen, QStringList({"56", "60", "50%", "Ordered"}));
  EXPECT_EQ(FrameForm->pos(), QPoint(321, 234));
  // The new height with the kept width: 56 * 2 + 8 = 120 by 40 * 2 + 2 = 82.
  EXPECT_EQ(FrameForm->size(), QSize(56 * 2 + 8, 40 * 2 + 2));
}

}  // namespace
}  // namespace brisklet::test
