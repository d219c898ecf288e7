// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' fonts, with stand-ins where the Windows fonts are missing.
#pragma once

#include <QFont>

namespace brisklet {

// Registers the stand-ins once, before the first window is made.
void InstallFontSubstitutes();

// "MS Sans Serif" at a character height of 11 pixels: every window and control.
QFont SansSerifFont();

// "Terminal" at a character height of 8 pixels: the status label.
QFont TerminalFont();

}  // namespace brisklet
