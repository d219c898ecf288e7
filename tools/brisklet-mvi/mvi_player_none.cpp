// SPDX-License-Identifier: GPL-3.0-or-later
// Built in place of the player when Qt 6 Widgets was not found.
#include <cstdio>

#include "tools/brisklet-mvi/mvi_player.h"

namespace brisklet {

int RunPlayer(int, char**, const MovieContents&, const PlayerOptions&) {
  std::fprintf(stderr,
               "brisklet-mvi: play is not built into this program: Qt 6 Widgets was not found "
               "when it was built\n");
  return 1;
}

}  // namespace brisklet
