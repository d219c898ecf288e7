// SPDX-License-Identifier: GPL-3.0-or-later
// The input that a conversion's settings name, opened.
#pragma once

#include <memory>
#include <string>

#include "convert/frame_input.h"
#include "convert/input_file.h"
#include "convert/settings.h"
#include "util/result.h"

namespace brisklet {

// Opens settings.Input as raw frames of settings.Params or as a video fitted
// into its grab, as settings.Raw says; "-" is standard input. A video is
// opened and decoded up to the first tick's picture here. A failure is one
// line that names the input. A video's reading, its opening included, ends
// once stopAsked says so, also while it waits for a pipe's writer; the
// input then fails or ends, and the caller asks whether it was stopped.
Result<std::unique_ptr<FrameInput>> OpenFrameInput(const ConvertSettings& settings,
                                                   const StopQuery& stopAsked = nullptr);

}  // namespace brisklet
