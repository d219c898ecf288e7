// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/mvi_command_line.h"

#include <algorithm>

#include "util/option_table.h"

namespace brisklet {

namespace {

// The commands that take an option, as bits.
enum : unsigned { kInfo = 1, kRender = 2, kPlay = 4 };

// Returns 0 for check as well as for an unknown name, so OptionsOf gives neither of them an
// option; ParseArguments has to tell the two apart by name.
unsigned CommandBit(const std::string& command) {
  if (command == "info") return kInfo;
  if (command == "render") return kRender;
  if (command == "play") return kPlay;
  return 0;
}

// One option with the commands that accept it. An entry marked kRender | kPlay holds 6, which
// shares a bit with render (2) and with play (4) but not with info (1).
struct MviOption {
  unsigned Commands;  // those that take it
  CommandOption Option;
};

// The options of info, check, render and play, in the order of the usage,
// taking into cl.
std::vector<MviOption> MviOptionTable(CommandLine& cl) {
  // The lambdas capture cl by reference and write straight into its fields while the words are
  // parsed, so cl has to outlive the returned table.
  return {
      {kInfo, FlagOption("--json", "the same as one JSON object.", Sets(cl.Json))},
      {kRender, TextOption("--png", "DIR", "one PNG a record: DIR/record-00000.png, ...",
                           [&](const std::string& dir) -> Result<> {
                             // An empty PngDir stands for "not given" when ParseArguments checks
                             // that render has an output; GifPath works the same way.
                             cl.PngDir = dir;
                             return {};
                           })
                    .WithMissing("--png needs a folder")},
      {kRender, TextOption("--gif", "FILE", "an animated GIF at the real 126 ms a record",
                           [&](const std::string& file) -> Result<> {
                             cl.GifPath = file;
                             return {};
                           })
                    .WithMissing("--gif needs a file name")},
      {kRender | kPlay, IntOption("--scale", "N", "enlarge N times (1 to 32; 4 if not given)",
                                  {1, kMaxScale, 1}, [&](int32_t n) { cl.Render.Scale = n; })},
      {kRender | kPlay,
       FlagOption("--outline", "draw each record's rectangle", Sets(cl.Render.Outline))},
      {kRender,
       FlagOption("--subframes", "the four 1-bit subframes side by side instead of the blend",
                  Sets(cl.Render.Subframes))},
      // With no value at all, the value is empty and refused as such.
      {kRender | kPlay, TextOption("--weights", "A:B",
                                   "how long the first subframe of a tick (1 and 3) shows\n"
                                   "against the second (2 and 4); 2:1 if not given",
                                   [&](const std::string& text) -> Result<> {
                                     const Result<SubframeWeights> weights = ParseWeights(text);
                                     // The error of ParseWeights starts with the expected form, so
                                     // the joined message reads "--weights needs A:B, whole
                                     // numbers from 0 to 1000, not both 0".
                                     if (!weights)
                                       return Failure{"--weights needs " + weights.Error()};
                                     // Stored only once both numbers have passed, so a refused
                                     // value leaves the default 2:1 untouched.
                                     cl.Render.Weights = *weights;
                                     return {};
                                   })},
      {kPlay, FlagOption("--blend", "", Sets(cl.Blend))},
      {kPlay, IntOption("--quit-after", "MS", "", {1, 24 * 3600 * 1000, 1},
                        [&](int32_t ms) { cl.QuitAfterMs = ms; })
                  .WithWrong("--quit-after needs milliseconds")},
  };
}

std::vector<CommandOption> OptionsOf(const std::string& command, CommandLine& cl) {
  std::vector<CommandOption> options;
  // The table is a temporary that lives until the loop ends and is used by nobody else, which is
  // why its options can be moved out.
  for (MviOption& entry : MviOptionTable(cl)) {
    if (entry.Commands & CommandBit(command)) options.push_back(std::move(entry.Option));
  }
  return options;
}

}  // namespace

OptionDialect MviDialect(const std::string& command) {
  OptionDialect d;
  // The command is captured by copy, because the returned dialect can outlive the string passed
  // in.
  d.Unknown = [command](std::string_view word) {
    return "unknown option '" + std::string(word) + "' for " + command;
  };
  d.Twice = [](std::string_view name) { return std::string(name) + " is given twice"; };
  // Builds the text from the option's own range, so --scale is told as "--scale needs a whole
  // number from 1 to 32" and follows kMaxScale if that changes.
  d.NotInRange = [](const CommandOption& option, const std::string&) {
    return std::string(option.Name) + " needs a whole number from " +
           std::to_string(option.Range.Low) + " to " + std::to_string(option.Range.High);
  };
  return d;
}

std::string MviOptionUsage(const std::vector<CommandOption>& options) {
  return OptionUsage(options, 6, 22);
}

std::string CommandOptionUsage(const std::string& command) {
  // The table cannot be built without a CommandLine for its setters to refer to; here only the
  // option texts are wanted, and nothing is parsed into it.
  CommandLine unused;
  return MviOptionUsage(OptionsOf(command, unused));
}

// Compares whole words, so "--png" does not match. The iterator points into args, which must stay
// unchanged while it is in use.
std::vector<std::string>::const_iterator OptionsEnd(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--");
}

// Checks the command first, then the options and the FILE, then what the command cannot do
// without. args must hold at least the command, since args[0] is read without a test.
Result<CommandLine> ParseArguments(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.Command = args[0];
  // check is a valid command without a bit, as it has no options, so it is let through by name.
  if (CommandBit(cl.Command) == 0 && cl.Command != "check") {
    return Failure{"unknown command '" + cl.Command + "'"};
  }
  // The command word is dropped before parsing. The option setters fill cl as a side effect of
  // this call, and on failure the half-filled cl is thrown away with the return.
  const Result<> parsed = ParseOptions(std::vector<std::string>(args.begin() + 1, args.end()),
                                       OptionsOf(cl.Command, cl), MviDialect(cl.Command),
                                       [&](const std::string& word) -> Result<> {
                                         // An empty File means that no FILE has been seen yet, so
                                         // a second plain word is refused instead of replacing the
                                         // first.
                                         if (!cl.File.empty()) return Failure{"one FILE only"};
                                         cl.File = word;
                                         return {};
                                       });
  if (!parsed) return Failure{parsed.Error()};
  if (cl.File.empty()) return Failure{cl.Command + " needs a FILE"};
  // One output is enough, and both may be given in the same run.
  if (cl.Command == "render" && cl.PngDir.empty() && cl.GifPath.empty())
    return Failure{"render needs --png or --gif"};
  return cl;
}

}  // namespace brisklet
