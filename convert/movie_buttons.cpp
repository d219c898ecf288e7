// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/movie_buttons.h"

namespace brisklet {

MovieButtons ButtonsOf(WindowState state) {
  // New, Rec shown and enabled, Pause shown and enabled, Stop.
  switch (state) {
    case WindowState::Idle:
      return {true, true, false, false, true, false};
    case WindowState::Paused:
    case WindowState::ConvertingPaused:
      return {false, true, true, false, true, true};
    case WindowState::Recording:
    case WindowState::Converting:
      return {false, false, true, true, true, true};
    case WindowState::Stopping:
      return {false, true, false, false, false, false};
  }
  return {true, true, false, false, true, false};
}

}  // namespace brisklet
