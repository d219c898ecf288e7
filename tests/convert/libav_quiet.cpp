// SPDX-License-Identifier: GPL-3.0-or-later
// The video tests feed FFmpeg broken and odd files on purpose: its own
// complaints about them would bury the tests' output.
extern "C" {
#include <libavutil/log.h>
}

namespace {

const bool kLibavQuiet = [] {
  av_log_set_level(AV_LOG_QUIET);
  return true;
}();

}  // namespace
