// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi: looks into ".mvi" movies. info, check, render and thumbnail
// walk the records as they read them, holding one piece of the file; play
// reads the whole file. The outcome becomes the exit status: 0 done, 1 a bad or
// unfinished movie or a failed output, 2 a wrong command line.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/brisklet-mvi/mvi_command_line.h"
#include "tools/brisklet-mvi/mvi_commands.h"
#include "tools/brisklet-mvi/mvi_thumbnail.h"
#include "util/result.h"
#include "util/standard_descriptors.h"
#include "util/standard_output.h"

#ifndef BRISKLET_VERSION
#define BRISKLET_VERSION "unknown"
#endif

namespace brisklet {
namespace {

constexpr const char* kShortHelp =
    "usage: brisklet-mvi info [--json] FILE\n"
    "       brisklet-mvi check FILE\n"
    "       brisklet-mvi render [--png DIR] [--gif FILE] [--scale N] [--outline]\n"
    "                           [--subframes] [--weights A:B] FILE\n"
    "       brisklet-mvi play [--scale N] [--weights A:B] [--outline] [--blend] FILE\n"
    "       brisklet-mvi thumbnail [--size N] MOVIE OUT.png\n"
    "       brisklet-mvi --help | --version\n";

// The help around the options' lines, which come from the commands' tables.
constexpr const char* kHelpBeforeInfo =
    "brisklet-mvi looks into .mvi movies for the Siemens SL45i display.\n"
    "\n"
    "Commands:\n"
    "  info FILE     picture size, frame delay, records, play time, how many records\n"
    "                carry the whole picture, the smallest, largest and mean rectangle,\n"
    "                bytes, and whether the last record is cut.\n";

constexpr const char* kHelpBeforeRender =
    "  check FILE    checks everything the format promises and prints the first fault\n"
    "                with its byte offset and record number. Exit status 0 for a good\n"
    "                movie, 1 for a bad one or one still being recorded. A last record\n"
    "                cut after subframe 2 (a recording that was killed) is a warning,\n"
    "                not a fault.\n"
    "  render FILE   the movie as the phone shows it, one picture a record.\n";

constexpr const char* kHelpBeforeThumbnail =
    "  play FILE     a window that plays the movie at its real speed, flickering the\n"
    "                subframes as the phone does, or blended.\n"
    "      --scale N, --weights A:B, --outline as for render; --blend starts blended;\n"
    "      --quit-after MS closes the window after MS milliseconds.\n"
    "  thumbnail MOVIE OUT.png   the record a tenth of the way into the movie,\n"
    "                blended, as one PNG for file managers; nothing is written for a\n"
    "                damaged or empty movie.\n";

constexpr const char* kHelpAfterThumbnail =
    "\n"
    "FILE may be - for the standard input; -- ends the options, so that a FILE\n"
    "after it may start with -. Records are numbered from 0, as in the\n"
    "names of the PNG pictures. A shade in render and play is the time-weighted\n"
    "share of a pixel's light subframes, a preview of what the display shows.\n"
    "\n"
    "A file that ends inside a record is a fault for check; info, render and play\n"
    "show the records before it, with a warning. info, check, render and thumbnail\n"
    "hold only a piece of the file at a time; play holds the whole movie. thumbnail\n"
    "reads its movie twice, so it takes a file, not a pipe.\n"
    "\n"
    "Exit status: 0 done, 1 a bad or unfinished movie or an output that failed,\n"
    "2 a wrong command, 128 + the signal for render stopped by SIGINT, SIGTERM or\n"
    "SIGHUP.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "brisklet-mvi: %s\n%s", problem.c_str(), kShortHelp);
  return kUsage;
}

// Fails with what is wrong with the command line.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  Result<CommandLine> parsed = ParseArguments(args);
  if (parsed && parsed->File == "-" && isatty(STDIN_FILENO)) {
    return Failure{"standard input is a terminal; send the movie into it through a pipe or with <"};
  }
  return parsed;
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("a command is needed");
  const auto asksHelp = [](const std::string& a) { return a == "--help" || a == "-h"; };
  if (args[0] == "help" || std::any_of(args.begin(), OptionsEnd(args), asksHelp)) {
    std::fputs(kShortHelp, stdout);
    std::fputs("\n", stdout);
    const std::string help = kHelpBeforeInfo + CommandOptionUsage("info") + kHelpBeforeRender +
                             CommandOptionUsage("render") + kHelpBeforeThumbnail +
                             ThumbnailOptionUsage() + kHelpAfterThumbnail;
    std::fputs(help.c_str(), stdout);
    return kDone;
  }
  if (args[0] == "--version") {
    std::printf("brisklet-mvi %s\n", BRISKLET_VERSION);
    return kDone;
  }
  if (args[0] == "thumbnail") {
    const Result<ThumbnailCommand> thumbnail = ParseThumbnailArguments(args);
    return thumbnail ? RunThumbnail(*thumbnail) : Usage(thumbnail.Error());
  }
  const Result<CommandLine> parsed = ParseCommandLine(args);
  if (!parsed) return Usage(parsed.Error());
  const CommandLine& cl = *parsed;
  if (cl.Command == "info") return RunInfo(cl);
  if (cl.Command == "check") return RunCheck(cl);
  if (cl.Command == "render") return RunRender(cl);
  return RunPlay(cl, argc, argv);
}

int Main(int argc, char** argv) {
  // Before anything is opened: an output file must never become standard output.
  if (!OpenStandardDescriptors()) return kBadMovie;
  // Past the file size limit, or into a pipe whose reader has gone, a write
  // then fails with a message instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  return FinishStandardOutput("brisklet-mvi", Run(argc, argv));
}

}  // namespace
}  // namespace brisklet

int main(int argc, char** argv) { return brisklet::Main(argc, argv); }
