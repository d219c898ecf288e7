// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard and the screen reader: Tab order, focus, shortcut keys and the
// names a screen reader reads, laid over the forms once they are made.
#pragma once

namespace brisklet {

// The main window's shortcut keys. None is a bare letter or Space, and none
// is a key that a bar takes: moving a bar never records, pauses or stops.
constexpr char kNewVideoKey[] = "Ctrl+N";
constexpr char kRecordKey[] = "Ctrl+R";
constexpr char kPauseKey[] = "Ctrl+P";
constexpr char kStopKey[] = "Ctrl+E";
constexpr char kHelpKey[] = "F1";
constexpr char kConvertKey[] = "Ctrl+O";  // the preview's menu item "Convert a video file..."

// After CreateForms: the style that shows the focus, then the main window's
// Tab order, keys and names.
void MakeFormsAccessible();

}  // namespace brisklet
