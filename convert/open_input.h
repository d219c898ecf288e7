// The input that a conversion's settings name, opened.
#pragma once

#include <memory>
#include <string>

#include "convert/frame_input.h"
#include "convert/settings.h"
#include "util/result.h"

namespace brisklet {

// Opens settings.Input as raw frames of settings.Params or as a video fitted
// into its grab, as settings.Raw says; "-" is standard input. A video is
// opened and decoded up to the first tick's picture here. A failure is one
// line that names the input.
Result<std::unique_ptr<FrameInput>> OpenFrameInput(const ConvertSettings& settings);

}  // namespace brisklet
