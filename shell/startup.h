// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the window system, the application object and the three forms
// that live from start to exit.
#pragma once

#include <string>
#include <vector>

namespace brisklet {

constexpr char kApplicationTitle[] = "Brisklet Converter for SL45";

// What the command line asks for: the window alone, or a video file to
// convert in it ("Open with" of a file manager runs brisklet VIDEO).
struct CommandLine {
  std::string VideoPath;  // empty: none
  bool Help = false;
  bool Version = false;
  std::string Platform;  // Qt's -platform, when given
  std::string Display;   // Qt's -display, when given
  std::string Problem;  // a command line brisklet does not take, in one line
};
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);  // without argv[0]

extern const char* const kUsage;

// Before the application object: picks X11 (XWayland on a Wayland session)
// unless -platform or QT_QPA_PLATFORM asks for another platform, and makes sure the X
// display can be reached. Returns why the program cannot start, or "".
std::string PrepareWindowSystem(const CommandLine& line = {});

// After the application object: title, icon, fonts, resources.
void InitialiseApplication();

// Form1, then FrameForm, then PropForm; only Form1 is shown.
void CreateForms();
// brisklet VIDEO: once the message loop runs, the conversion of the video
// begins with its dialogs over the shown main window.
void ConvertVideoOfCommandLine(const std::string& videoPath);

// At exit, while the application object still stands.
void DestroyForms();

}  // namespace brisklet
