// SPDX-License-Identifier: GPL-3.0-or-later
// Remembered choices: the last movie's folder and properties come back at
// the next start; a settings file that cannot serve leaves the defaults and
// stops nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "shell/Control.h"
#include "shell/Prop.h"
#include "shell/settings_store.h"
#include "shell_test_support.h"

namespace brisklet::test {
namespace {

QString SettingsFile() { return QSettings("brisklet", "brisklet").fileName(); }

// A start of the program as far as the remembered choices go: a main window
// and a properties dialog of their own, told what the settings file holds.
struct NextRun {
  NextRun() { RememberChoices(Form, Properties); }
  QStringList Choices() const {
    return {Properties.W->currentText(), Properties.H->currentText(), Properties.Z->currentText(),
            Properties.D->currentText()};
  }
  TForm1 Form;
  TPropForm Properties;
};
const QStringList kDefaultChoices = {"96", "72", "100%", "Floyd-Steinberg"};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    Form1->SetFrameSource(std::make_unique<MovingPictureSource>());
    RemoveSettings();
  }
  void TearDown() override {
    StopIfRunning();
    RemoveSettings();
  }
  static void RemoveSettings() {
    const QFileInfo file(SettingsFile());
    QDir(file.absolutePath()).removeRecursively();
  }
  QTemporaryDir Folder;
};

// New through the real save dialog, a name typed into it, and the choice.
void NewThroughTheSaveDialog(const QString& folder, const QString& name,
                             const MovieChoice& choice) {
  Form1->FileDlg->setDirectory(folder);
  WhenModal([name](QWidget* modal) {
    if (modal != Form1->FileDlg) return false;
    auto* edit = Form1->FileDlg->findChild<QLineEdit*>("fileNameEdit");
    if (!edit) return false;
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
  });
  AnswerPropForm(choice, true);
  Click(Form1->NewBtn);
}

TEST_F(SettingsTest, TheLastMoviesFolderAndPropertiesComeBackAtTheNextStart) {
  const QStringList chosen = {"88", "60", "50%", "Ordered"};
  NewThroughTheSaveDialog(Folder.path(), "first.mvi", {chosen[0], chosen[1], chosen[2], chosen[3]});
  ASSERT_TRUE(QFileInfo::exists(Folder.filePath("first.mvi")));
  Click(Form1->StopBtn);

  NextRun next;
  EXPECT_EQ(next.Choices(), chosen);
  EXPECT_EQ(QDir(next.Form.FileDlg->directory()).canonicalPath(),
            QDir(Folder.path()).canonicalPath());
  // The bars start where they always do.
  EXPECT_EQ(next.Form.Bright->value(), 512);
  EXPECT_EQ(next.Form.Contr->value(), 512);
  EXPECT_EQ(next.Form.Cth->value(), 0);
}

TEST_F(SettingsTest, CancelledDialogsAreNotRemembered) {
  Form1->FileDlgAnswer = [this] { return Folder.filePath("never.mvi"); };
  AnswerPropForm({"40", "40", "50%", "None"}, false);
  Click(Form1->NewBtn);
  NextRun next;
  EXPECT_EQ(next.Choices(), kDefaultChoices);
}

void WriteSettings(const QString& file, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

// Damaged bytes among the settings: what can be read still counts (the
// screen cast's token), the rest is left out, and the next choice mends the
// file.
TEST_F(SettingsTest, DamagedSettingsKeepWhatCanBeReadAndAreMendedByTheNextChoice) {
  static const char damaged[] =
      "[ScreenCast]\nRestoreToken=token-1\n[movie\x00\xff\xfe]]\n=width\n\x01\x02";
  WriteSettings(SettingsFile(), QByteArray(damaged, sizeof damaged - 1) + QByteArray(300, '\xc3'));
  {
    NextRun next;
    EXPECT_EQ(next.Choices(), kDefaultChoices);
    next.Properties.W->setCurrentText("64");
    next.Properties.accept();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  QSettings settings("brisklet", "brisklet");
  EXPECT_EQ(settings.value("ScreenCast/RestoreToken").toString(), "token-1");
  NextRun after;
  EXPECT_EQ(after.Choices()[0], "64");
}

struct UnusableCase {
  const char* What;
  std::function<void(const QString& file)> Make;
  bool FileKept;  // the file is left byte for byte as it was
};

TEST_F(SettingsTest, UnusableSettingsLeaveTheDefaultsQuietly) {
  const auto write = WriteSettings;
  const UnusableCase cases[] = {
      {"values no dialog shows",
       [&](const QString& file) {
         write(file,
               "[movie]\nwidth=1000\nheight=abc\nzoom=33\ndither=sepia\nfolder=/no/such/folder\n");
       },
       false},
      {"a folder where the file should be", [](const QString& file) { QDir().mkpath(file); }, true},
      {"a file where its folder should be",
       [](const QString& file) {
         QFile folder(QFileInfo(file).absolutePath());
         ASSERT_TRUE(folder.open(QIODevice::WriteOnly));
       },
       true},
  };
  for (const UnusableCase& c : cases) {
    SCOPED_TRACE(c.What);
    RemoveSettings();
    QFile::remove(QFileInfo(SettingsFile()).absolutePath());
    const QString file = SettingsFile();
    c.Make(file);
    const QFileInfo before(file);
    QByteArray bytesBefore;
    if (QFile in(file); before.isFile() && in.open(QIODevice::ReadOnly)) bytesBefore = in.readAll();

    NextRun next;
    EXPECT_EQ(next.Choices(), kDefaultChoices);
    // Answering the dialogs works as ever, and nothing is said about the file.
    next.Properties.W->setCurrentText("64");
    next.Properties.accept();
    EXPECT_EQ(next.Properties.W->currentText(), "64");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (c.FileKept) {
      EXPECT_EQ(QFileInfo(file).isDir(), before.isDir());
      QFile in(file);
      if (before.isFile() && in.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(in.readAll(), bytesBefore);
      }
    }
  }
  QFile::remove(QFileInfo(SettingsFile()).absolutePath());
}

}  // namespace
}  // namespace brisklet::test
