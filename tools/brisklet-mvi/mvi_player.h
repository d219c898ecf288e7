// SPDX-License-Identifier: GPL-3.0-or-later
// `brisklet-mvi play`: a window that plays the movie at its real speed.
#pragma once

#include <string>

#include "moviefile/movie_reader.h"
#include "tools/brisklet-mvi/mvi_render.h"

namespace brisklet {

struct PlayerOptions {
  RenderOptions Render;  // Scale is the starting zoom
  bool StartBlended = false;
  int QuitAfterMs = 0;  // closes the window after this long when above 0 (scripted runs)
  bool StartPlaying = false;  // a movie opened from a file manager should just play
  std::string Title;          // the movie's file name; empty for a generic title
};

// Runs the window until it is closed; the exit status of the program. A
// build without Qt 6 Widgets says so and returns 1.
int RunPlayer(int argc, char** argv, const MovieContents& movie, const PlayerOptions& options);

}  // namespace brisklet
