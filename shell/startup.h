// Start-up: the window system, the application object and the three forms
// that live from start to exit.
#pragma once

#include <string>

namespace brisklet {

constexpr char kApplicationTitle[] = "Brisklet Converter for SL45";

// Before the application object: picks X11 (XWayland on a Wayland session)
// unless QT_QPA_PLATFORM asks for another platform, and makes sure the X
// display can be reached. Returns why the program cannot start, or "".
std::string PrepareWindowSystem();

// After the application object: title, icon, fonts, resources.
void InitialiseApplication();

// Form1, then FrameForm, then PropForm; only Form1 is shown.
void CreateForms();
// At exit, while the application object still stands.
void DestroyForms();

}  // namespace brisklet
