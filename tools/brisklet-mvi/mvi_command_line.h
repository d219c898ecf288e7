// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines of brisklet-mvi info, check, render and play. "--" ends
// the options, as in getopt's tools: what follows is a FILE even when it
// starts with "-".
#pragma once

#include <string>
#include <vector>

#include "tools/brisklet-mvi/mvi_render.h"
#include "util/option_table.h"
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

// The usage lines of the options that command takes.
std::string CommandOptionUsage(const std::string& command);

// The usage lines of options, as brisklet-mvi lists them under a command.
std::string MviOptionUsage(const std::vector<CommandOption>& options);

// How brisklet-mvi words a refusal of command's options.
OptionDialect MviDialect(const std::string& command);

// The first "--" of args, where the options end, or args.end().
std::vector<std::string>::const_iterator OptionsEnd(const std::vector<std::string>& args);

}  // namespace brisklet
