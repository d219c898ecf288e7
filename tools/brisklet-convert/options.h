// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of brisklet-convert.
#pragma once

#include <string>

#include "convert/settings.h"
#include "util/result.h"

namespace brisklet {

struct ConvertOptions {
  ConvertSettings Settings;  // all but the events, which main reads from Settings.EventsFile
  bool Quiet = false;        // no progress line on a terminal
  bool Help = false;
  bool Version = false;
};

// Parses argv; a bad command line fails with a one-line message.
Result<ConvertOptions> ParseConvertOptions(int argc, char** argv);

// The text of --help.
std::string ConvertUsage();

}  // namespace brisklet
