// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/startup.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>

#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/Prop.h"
#include "shell/accessibility.h"
#include "shell/fonts.h"
#include "shell/settings_store.h"
#include "shell/translation.h"
#include "shell/video_conversion.h"
#include "shell/window_system.h"

// Takes the program from its raw arguments to three standing forms and back again.
// ParseCommandLine fills a CommandLine, whose platform and display PrepareWindowSystem hands on
// before the application object exists. InitialiseApplication and then CreateForms need that
// object, and DestroyForms must run while it still stands. The forms are shared through the
// globals Form1, FrameForm and PropForm. The resource function stays outside the namespace because
// Q_INIT_RESOURCE does not work inside one.
static void InitialiseResources() { Q_INIT_RESOURCE(resources); }

namespace brisklet {

std::string PrepareWindowSystem(const CommandLine& line) {
  return PickPlatformAndCheckDisplay(line.Platform, line.Display);
}

const char* const kUsage =
    "Usage: brisklet [--help] [--version] [QT-OPTIONS] [VIDEO]\n"
    "Records the video under its frame window as a movie for the Siemens SL45i;\n"
    "with VIDEO, converts that video file in the window.\n"
    "Qt's standard options, such as -platform NAME and -display DISPLAY, are\n"
    "passed on to Qt.\n";

namespace {

// Qt's own command-line options (QGuiApplication, QApplication and the xcb
// platform), which Qt reads from argv itself; they take one or two dashes.
struct QtOption {
  const char* Name;
  bool TakesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"style", true},           {"stylesheet", true},
    {"display", true},         {"name", true},
    {"title", true},           {"geometry", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

// The match is exact once one or two dashes are cut: "-style" and "--style" both find "style". A
// bare "--" leaves an empty name, which matches nothing, so the parser can take it as the end of
// the options.
const QtOption* FindQtOption(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '-') return nullptr;
  const std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
  for (const QtOption& option : kQtOptions) {
    if (name == option.Name) return &option;
  }
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // After "--" the lookup is off, so a video named "-sync" counts as a file.
    const QtOption* qtOption = optionsEnded ? nullptr : FindQtOption(argument);
    if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      line.Help = true;
    } else if (!optionsEnded && argument == "--version") {
      line.Version = true;
    } else if (qtOption != nullptr && qtOption->TakesValue) {
      if (i + 1 == arguments.size()) {
        line.Problem = "option " + argument + " needs a value";
      } else {
        // Takes the next argument whatever it looks like: in "-title --help" the second word is
        // the title and asks for no help.
        const std::string& value = arguments[++i];
        if (std::string(qtOption->Name) == "platform") line.Platform = value;
        if (std::string(qtOption->Name) == "display") line.Display = value;
      }
    } else if (qtOption != nullptr) {
      // a flag for Qt alone
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      line.Problem = "unknown option " + argument.substr(0, 40);
    } else if (argument.empty()) {
      // Refused here because an empty VideoPath means that no video was given.
      line.Problem = "the video file's name is empty";
    } else if (!line.VideoPath.empty()) {
      line.Problem = "one video file at a time";
    } else {
      // A lone "-" also ends up here, being too short for an option.
      line.VideoPath = argument;
    }
    // The first problem ends the scan, so a later one cannot replace its text.
    if (!line.Problem.empty()) break;
  }
  return line;
}

void InitialiseApplication() {
  // Comes first because the icon below is read from the resources.
  InitialiseResources();
  InstallTranslations();
  QApplication::setApplicationName(kApplicationTitle);
  QApplication::setDesktopFileName("brisklet");
  QApplication::setWindowIcon(QIcon(":/brisklet/icons/brisklet.svg"));
  InstallFontSubstitutes();
  QApplication::setFont(SansSerifFont());
}

void CreateForms() {
  Form1 = new TForm1();
  FrameForm = new TFrameForm();
  PropForm = new TPropForm();
  TranslateMainWindow(*Form1);
  MakeFormsAccessible();
  RememberChoices(*Form1, *PropForm);
}

void ConvertVideoOfCommandLine(const std::string& videoPath) {
  const QString video = QFile::decodeName(videoPath.c_str());
  // The zero timer fires only from the event loop. The lambda holds its own copy of the name,
  // since this function has returned by then, and with Form1 as context the call is dropped if the
  // form goes first.
  QTimer::singleShot(0, Form1, [video] { Form1->Conversion->ConvertVideoFile(video); });
}

void DestroyForms() {
  delete PropForm;
  PropForm = nullptr;
  delete Form1;  // with it the grab and the movie file, if one is still open
  Form1 = nullptr;
  delete FrameForm;
  FrameForm = nullptr;
}

}  // namespace brisklet
