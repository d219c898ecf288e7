// SPDX-License-Identifier: GPL-3.0-or-later
// How each grab is made, so that the choice in frame_source.cpp is one row
// a grab: each grab's unit gives a function of this kind.
#pragma once

#include <functional>
#include <memory>

#include "capture/hole_window.h"
#include "encoder/encoder_state.h"
#include "util/result.h"

namespace brisklet {

// What Stop tells the user when the grab fails during a movie, and New when
// a grab cannot be had.
constexpr char kCannotCaptureScreen[] = "Cannot capture the screen";

// Is given the grab, or the message for the user where it cannot be had.
using FrameSourceMade = std::function<void(Result<std::unique_ptr<FrameSource>> source)>;

// Makes a grab of window's hole and gives it to done, which it takes over:
// at once, or later from the message loop (the screen cast's portal). False,
// with done left alone, where this grab cannot be had here after all and the
// next one that serves the session is to be taken.
using MakeGrab = bool (*)(HoleWindow& window, FrameSourceMade& done);

}  // namespace brisklet
