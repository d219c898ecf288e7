// The command line of brisklet-convert.
#pragma once

#include <string>

#include "convert/settings.h"

namespace brisklet {

struct ConvertOptions {
  ConvertSettings Settings;  // all but the events, which main reads from Settings.EventsFile
  bool Quiet = false;        // no progress line on a terminal
  bool Help = false;
  bool Version = false;
};

// Parses argv; on a bad command line returns false with a one-line message in error.
bool ParseConvertOptions(int argc, char** argv, ConvertOptions& options, std::string& error);

extern const char* const kConvertUsage;

}  // namespace brisklet
