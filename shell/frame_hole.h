// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window as the grabs see it: where its hole lies on the screen,
// and the few things they ask of the window.
#pragma once

#include "capture/hole_window.h"

class TFrameForm;

namespace brisklet {

// The frame window's answers to the grabs; made at the first ask, they go
// with the window.
HoleWindow& HoleOf(TFrameForm& frame);

}  // namespace brisklet
