// brisklet-mvi: looks into ".mvi" movies. Each command reads the whole file
// first, then validates or renders it, and turns the outcome into the exit
// status: 0 done, 1 a bad movie or a failed output, 2 a wrong command line.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "moviefile/movie_reader.h"
#include "tools/brisklet-mvi/gif_writer.h"
#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/mvi_info.h"
#include "tools/brisklet-mvi/mvi_player.h"
#include "tools/brisklet-mvi/mvi_render.h"
#include "tools/brisklet-mvi/mvi_thumbnail.h"
#include "tools/brisklet-mvi/output_file.h"
#include "tools/brisklet-mvi/png_writer.h"
#include "util/parse_int.h"
#include "util/same_file.h"

#ifndef BRISKLET_VERSION
#define BRISKLET_VERSION "unknown"
#endif

namespace brisklet {
namespace {

constexpr int kDone = 0;
constexpr int kBadMovie = 1;
constexpr int kUsage = 2;

constexpr const char* kShortHelp =
    "usage: brisklet-mvi info [--json] FILE\n"
    "       brisklet-mvi check FILE\n"
    "       brisklet-mvi render [--png DIR] [--gif FILE] [--scale N] [--outline]\n"
    "                           [--subframes] [--weights A:B] FILE\n"
    "       brisklet-mvi play [--scale N] [--weights A:B] [--outline] [--blend] FILE\n"
    "       brisklet-mvi thumbnail [--size N] MOVIE OUT.png\n"
    "       brisklet-mvi --help | --version\n";

constexpr const char* kLongHelp =
    "brisklet-mvi looks into .mvi movies for the Siemens SL45i display.\n"
    "\n"
    "Commands:\n"
    "  info FILE     picture size, frame delay, records, play time, how many records\n"
    "                carry the whole picture, the smallest, largest and mean rectangle,\n"
    "                bytes, and whether the last record is cut.\n"
    "      --json    the same as one JSON object.\n"
    "  check FILE    checks everything the format promises and prints the first fault\n"
    "                with its byte offset and record number. Exit status 0 for a good\n"
    "                movie, 1 for a bad one. A last record cut after subframe 2 (a\n"
    "                recording that was killed) is a warning, not a fault.\n"
    "  render FILE   the movie as the phone shows it, one picture a record.\n"
    "      --png DIR       one PNG a record: DIR/record-00000.png, ...\n"
    "      --gif FILE      an animated GIF at the real 126 ms a record\n"
    "      --scale N       enlarge N times (1 to 32; 4 if not given)\n"
    "      --outline       draw each record's rectangle\n"
    "      --subframes     the four 1-bit subframes side by side instead of the blend\n"
    "      --weights A:B   how long the first subframe of a tick (1 and 3) shows\n"
    "                      against the second (2 and 4); 2:1 if not given\n"
    "  play FILE     a window that plays the movie at its real speed, flickering the\n"
    "                subframes as the phone does, or blended.\n"
    "      --scale N, --weights A:B, --outline as for render; --blend starts blended;\n"
    "      --quit-after MS closes the window after MS milliseconds.\n"
    "  thumbnail MOVIE OUT.png   the record a tenth of the way into the movie,\n"
    "                blended, as one PNG for file managers; nothing is written for a\n"
    "                damaged or empty movie.\n"
    "      --size N        the longer side at most N pixels (1 to 4096; 128 if not\n"
    "                      given), enlarged by a whole factor so pixels stay sharp\n"
    "\n"
    "FILE may be - for the standard input. Records are numbered from 0, as in the\n"
    "names of the PNG pictures. A shade in render and play is the time-weighted\n"
    "share of a pixel's light subframes, a preview of what the display shows.\n"
    "\n"
    "Exit status: 0 done, 1 a bad movie or an output that failed, 2 a wrong command.\n";

struct CommandLine {
  std::string Command;
  std::string File;
  bool Json = false;
  std::string PngDir;
  std::string GifPath;
  bool Blend = false;
  int QuitAfterMs = 0;
  RenderOptions Render;
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "brisklet-mvi: %s\n%s", problem.c_str(), kShortHelp);
  return kUsage;
}

// Returns the empty string, or what is wrong with the command line.
std::string ParseArguments(const std::vector<std::string>& args, CommandLine& cl) {
  cl.Command = args[0];
  const bool render = cl.Command == "render", play = cl.Command == "play";
  if (cl.Command != "info" && cl.Command != "check" && !render && !play) {
    return "unknown command '" + cl.Command + "'";
  }
  std::set<std::string> given;  // each option once: a second value is a slip, not a choice
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && a[0] == '-' && !given.insert(a).second) return a + " is given twice";
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--json" && cl.Command == "info") {
      cl.Json = true;
    } else if (a == "--png" && render) {
      if (!value(cl.PngDir)) return "--png needs a folder";
    } else if (a == "--gif" && render) {
      if (!value(cl.GifPath)) return "--gif needs a file name";
    } else if (a == "--scale" && (render || play)) {
      if (!value(v) || !ParseInt(v, 1, kMaxScale, cl.Render.Scale)) {
        return "--scale needs a whole number from 1 to 32";
      }
    } else if (a == "--weights" && (render || play)) {
      if (!value(v) || !ParseWeights(v, cl.Render.Weights)) {
        return "--weights needs A:B, whole numbers from 0 to 1000, not both 0";
      }
    } else if (a == "--outline" && (render || play)) {
      cl.Render.Outline = true;
    } else if (a == "--subframes" && render) {
      cl.Render.Subframes = true;
    } else if (a == "--blend" && play) {
      cl.Blend = true;
    } else if (a == "--quit-after" && play) {
      if (!value(v) || !ParseInt(v, 1, 24 * 3600 * 1000, cl.QuitAfterMs)) {
        return "--quit-after needs milliseconds";
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "' for " + cl.Command;
    } else if (!cl.File.empty()) {
      return "one FILE only";
    } else {
      cl.File = a;
    }
  }
  if (cl.File.empty()) return cl.Command + " needs a FILE";
  if (render && cl.PngDir.empty() && cl.GifPath.empty()) return "render needs --png or --gif";
  if (cl.File == "-" && isatty(STDIN_FILENO)) {
    return "standard input is a terminal; send the movie into it through a pipe or with <";
  }
  return {};
}

// Reads the file; on a fault prints it and returns false.
bool ReadMovie(const CommandLine& cl, MovieContents& movie) {
  const std::string path = cl.File == "-" ? "/dev/stdin" : cl.File;
  const ReadResult fault = ReadMovieFile(path, movie);
  if (fault.ok()) return true;
  if (fault.Error == ReadError::CannotOpen) {
    const int why = errno;
    std::error_code ec;
    const char* reason =
        std::filesystem::is_directory(path, ec) ? "it is a folder" : std::strerror(why);
    std::fprintf(stderr, "brisklet-mvi: %s: cannot read: %s\n", cl.File.c_str(), reason);
    return false;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  const int64_t fileSize =
      ec ? static_cast<int64_t>(movie.Bytes.size()) : static_cast<int64_t>(size);
  std::fprintf(stderr, "%s: %s\n", cl.File.c_str(), DescribeFault(movie, fault, fileSize).c_str());
  return false;
}

int RunInfo(const CommandLine& cl) {
  MovieContents movie;
  if (!ReadMovie(cl, movie)) return kBadMovie;
  const MovieSummary summary = SummarizeMovie(movie);
  const std::string text =
      cl.Json ? FormatInfoJson(cl.File, summary) : FormatInfoText(cl.File, summary);
  std::fputs(text.c_str(), stdout);
  return kDone;
}

// Parse first (the reader checks each field as it goes), then validate what
// no single record shows.
int RunCheck(const CommandLine& cl) {
  MovieContents movie;
  if (!ReadMovie(cl, movie)) return kBadMovie;
  const ReadResult validated = ValidateMovie(movie);
  if (!validated.ok()) {
    std::fprintf(stderr, "%s: %s\n", cl.File.c_str(),
                 DescribeFault(movie, validated, static_cast<int64_t>(movie.Bytes.size())).c_str());
    return kBadMovie;
  }
  const std::string warning = DescribeCutWarning(movie);
  if (!warning.empty()) std::fprintf(stderr, "%s: warning: %s\n", cl.File.c_str(), warning.c_str());
  std::printf("%s: good movie, %d x %d, %zu records\n", cl.File.c_str(), movie.Header.Width,
              movie.Header.Height, movie.Records.size());
  return kDone;
}

std::string PngName(const std::string& dir, int64_t record) {
  char name[40];
  std::snprintf(name, sizeof name, "record-%05lld.png", static_cast<long long>(record));
  return (std::filesystem::path(dir) / name).string();
}

int RunRender(const CommandLine& cl) {
  // The movie would be lost under its own pictures.
  const std::string moviePath = cl.File == "-" ? "/dev/stdin" : cl.File;
  if (!cl.GifPath.empty() && SameFile(cl.GifPath, moviePath)) {
    std::fprintf(stderr, "brisklet-mvi: %s is the movie; the GIF needs a file of its own\n",
                 cl.GifPath.c_str());
    return kBadMovie;
  }
  MovieContents movie;
  if (!ReadMovie(cl, movie)) return kBadMovie;
  if (movie.Records.empty()) {
    std::fprintf(stderr, "brisklet-mvi: %s: the movie has no records to render\n", cl.File.c_str());
    return kBadMovie;
  }
  if (!cl.PngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(cl.PngDir, ec);
    if (ec) {
      std::fprintf(stderr, "brisklet-mvi: %s: %s\n", cl.PngDir.c_str(), ec.message().c_str());
      return kBadMovie;
    }
  }
  const Palette palette = MakePalette(cl.Render.Weights);
  const int recordMs = movie.Header.FrameDelayCode * 7;
  GifMovie gif;
  std::string problem;
  RenderRecords(movie, cl.Render, [&](int64_t record, const IndexedImage& image) {
    if (!cl.GifPath.empty()) {
      if (record == 0) problem = OpenGifMovie(gif, cl.GifPath, image.Width, image.Height, palette);
      if (problem.empty()) problem = AddGifFrame(gif, image, GifRecordDelay(record, recordMs));
    }
    if (problem.empty() && !cl.PngDir.empty()) {
      const std::string name = PngName(cl.PngDir, record);
      problem = SameFile(name, moviePath)
                    ? name + " is the movie; the pictures need files of their own"
                    : WritePalettePng(name, image, palette);
    }
    return problem.empty();
  });
  if (problem.empty() && !cl.GifPath.empty()) problem = CloseGifMovie(gif);
  if (!problem.empty()) {
    std::fprintf(stderr, "brisklet-mvi: %s\n", problem.c_str());
    return kBadMovie;
  }
  return kDone;
}

int RunPlay(const CommandLine& cl, int argc, char** argv) {
  MovieContents movie;
  if (!ReadMovie(cl, movie)) return kBadMovie;
  PlayerOptions options;
  options.Render = cl.Render;
  options.StartBlended = cl.Blend;
  options.QuitAfterMs = cl.QuitAfterMs;
  return RunPlayer(argc, argv, movie, options);
}

// Output that did not reach standard output (a full disk behind it) is a failure.
int FinishStandardOutput(int status) {
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == kDone) {
    std::fprintf(stderr, "brisklet-mvi: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return kBadMovie;
  }
  return status;
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("a command is needed");
  const auto asksHelp = [](const std::string& a) { return a == "--help" || a == "-h"; };
  if (args[0] == "help" || std::any_of(args.begin(), args.end(), asksHelp)) {
    std::fputs(kShortHelp, stdout);
    std::fputs("\n", stdout);
    std::fputs(kLongHelp, stdout);
    return kDone;
  }
  if (args[0] == "--version") {
    std::printf("brisklet-mvi %s\n", BRISKLET_VERSION);
    return kDone;
  }
  if (args[0] == "thumbnail") {
    ThumbnailCommand thumbnail;
    const std::string problem = ParseThumbnailArguments(args, thumbnail);
    return problem.empty() ? RunThumbnail(thumbnail) : Usage(problem);
  }
  CommandLine cl;
  const std::string problem = ParseArguments(args, cl);
  if (!problem.empty()) return Usage(problem);
  if (cl.Command == "info") return RunInfo(cl);
  if (cl.Command == "check") return RunCheck(cl);
  if (cl.Command == "render") return RunRender(cl);
  return RunPlay(cl, argc, argv);
}

int Main(int argc, char** argv) {
  // Past the file size limit, or into a pipe whose reader has gone, a write
  // then fails with a message instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  return FinishStandardOutput(Run(argc, argv));
}

}  // namespace
}  // namespace brisklet

int main(int argc, char** argv) { return brisklet::Main(argc, argv); }
