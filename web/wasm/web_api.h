// SPDX-License-Identifier: GPL-3.0-or-later
// What the module's parts share: the grab buffer of the movie being made and
// the fit plan of the video's pictures.
#pragma once

#include <cstdint>

#include "convert/video_fit.h"

namespace brisklet {

// W*z by H*z pixels of blue, green, red: what the next tick encodes.
uint8_t* GrabBuffer();

// The plan of the last bw_plan_fit.
const FitPlan& CurrentFitPlan();

}  // namespace brisklet
