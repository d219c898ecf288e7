// The command lines of brisklet-mvi info, check, render and play. "--" ends
// the options, as in getopt's tools: what follows is a FILE even when it
// starts with "-".
#pragma once

#include <string>
#include <vector>

#include "tools/brisklet-mvi/mvi_render.h"
#include "util/result.h"

namespace brisklet {

struct CommandLine {
  std::string Command;
  std::string File;  // "-" for the standard input
  bool Json = false;
  std::string PngDir;
  std::string GifPath;
  bool Blend = false;
  int QuitAfterMs = 0;
  RenderOptions Render;
};

// args[0] is the command. Fails with what is wrong with the command line.
Result<CommandLine> ParseArguments(const std::vector<std::string>& args);

// The first "--" of args, where the options end, or args.end().
std::vector<std::string>::const_iterator OptionsEnd(const std::vector<std::string>& args);

}  // namespace brisklet
