// brisklet-mvi: looks into ".mvi" movies. info, check, render and thumbnail
// walk the records as they read them, holding one piece of the file; play
// reads the whole file. The outcome becomes the exit status: 0 done, 1 a bad or
// unfinished movie or a failed output, 2 a wrong command line.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "moviefile/movie_format.h"
#include "moviefile/movie_reader.h"
#include "tools/brisklet-mvi/gif_writer.h"
#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/mvi_command_line.h"
#include "tools/brisklet-mvi/mvi_info.h"
#include "tools/brisklet-mvi/mvi_player.h"
#include "tools/brisklet-mvi/mvi_render.h"
#include "tools/brisklet-mvi/mvi_thumbnail.h"
#include "tools/brisklet-mvi/output_file.h"
#include "tools/brisklet-mvi/png_writer.h"
#include "util/result.h"
#include "util/same_file.h"
#include "util/standard_descriptors.h"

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
    "                movie, 1 for a bad one or one still being recorded. A last record\n"
    "                cut after subframe 2 (a recording that was killed) is a warning,\n"
    "                not a fault.\n"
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

std::string MoviePath(const CommandLine& cl) { return cl.File == "-" ? "/dev/stdin" : cl.File; }

void Warn(const CommandLine& cl, const std::string& warning) {
  std::fprintf(stderr, "%s: warning: %s\n", cl.File.c_str(), warning.c_str());
}

constexpr const char* kBeingWritten =
    "the movie is still being written; this is what it holds so far";

// Prints a fault of reading the movie. One that only says that the file
// ends inside a record is a warning where the records before it are shown
// (info, render, play); then it returns true.
bool ReportReadFault(const CommandLine& cl, const ReadResult& fault, const MovieHeaderInfo& header,
                     const ByteWindow& bytes, int64_t fileSize, int64_t goodRecords,
                     bool showsGoodRecords) {
  if (fault.Error == ReadError::CannotOpen) {
    const char* reason =
        fault.SystemError == EISDIR ? "it is a folder" : std::strerror(fault.SystemError);
    std::fprintf(stderr, "brisklet-mvi: %s: cannot read: %s\n", cl.File.c_str(), reason);
    return false;
  }
  const std::string text = DescribeFault(fault, header, bytes, fileSize);
  if (showsGoodRecords && EndsInsideARecord(fault)) {
    Warn(cl, DescribeEndInsideARecord(text, goodRecords));
    return true;
  }
  std::fprintf(stderr, "%s: %s\n", cl.File.c_str(), text.c_str());
  return false;
}

// Reads the whole file, for play; on a fault prints it and returns false.
bool ReadMovie(const CommandLine& cl, MovieContents& movie) {
  const ReadResult fault = ReadMovieFile(MoviePath(cl), movie);
  if (movie.BeingWritten) Warn(cl, kBeingWritten);
  if (fault.ok()) return true;
  const ByteWindow bytes{movie.Bytes.data(), movie.Bytes.size(), 0};
  std::error_code ec;
  const auto size = std::filesystem::file_size(MoviePath(cl), ec);
  const int64_t fileSize = ec ? -1 : static_cast<int64_t>(size);
  return ReportReadFault(cl, fault, movie.Header, bytes, fileSize,
                         static_cast<int64_t>(movie.Records.size()), true);
}

// Walks the records one at a time, holding one piece of the file, and calls
// see for each one; see returns false to stop. Returns the read's outcome.
template <typename See>
ReadResult WalkMovie(MovieStream& stream, See see) {
  for (;;) {
    FrameRecordView record;
    bool more = false;
    const ReadResult r = NextMovieRecord(stream, record, more);
    if (!r.ok() || !more || !see(record)) return r;
  }
}

int RunInfo(const CommandLine& cl) {
  MovieStream stream;
  ReadResult r = OpenMovieStream(stream, MoviePath(cl));
  if (!r.ok()) {
    ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize, 0, false);
    return kBadMovie;
  }
  MovieSummary summary = StartSummary(stream.Header);
  r = WalkMovie(stream, [&](const FrameRecordView& record) {
    AddToSummary(summary, record);
    return true;
  });
  if (!r.ok()) {
    if (!ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize,
                         summary.Records, true)) {
      return kBadMovie;
    }
    summary.EndsInsideARecordAt = r.Offset;
  }
  summary.Bytes = StreamBytesRead(stream);
  summary.BeingWritten = stream.BeingWritten;
  if (stream.BeingWritten) Warn(cl, kBeingWritten);
  const std::string text =
      cl.Json ? FormatInfoJson(cl.File, summary) : FormatInfoText(cl.File, summary);
  std::fputs(text.c_str(), stdout);
  return kDone;
}

// Each record is checked as it is read, the first one also for what no
// single record shows; the movie is never held whole.
int RunCheck(const CommandLine& cl) {
  MovieStream stream;
  ReadResult r = OpenMovieStream(stream, MoviePath(cl));
  ReadResult validated;
  if (r.ok()) {
    r = WalkMovie(stream, [&](const FrameRecordView& record) {
      if (stream.Records == 1) validated = ValidateFirstRecord(stream.Header, record);
      if (!validated.ok()) {
        const ByteWindow prefix{record.Subframe[0] - kRectPrefixSize, kRectPrefixSize,
                                record.Offset};
        std::fprintf(stderr, "%s: %s\n", cl.File.c_str(),
                     DescribeFault(validated, stream.Header, prefix, stream.FileSize).c_str());
        return false;
      }
      if (record.Cut && !stream.BeingWritten) {
        Warn(cl, DescribeCutWarning(record.Offset, stream.Records - 1));
      }
      return true;
    });
  }
  if (!validated.ok()) return kBadMovie;
  // Faults in what the writer has put down so far are faults; an end inside
  // a record is only where it has got to.
  if (stream.BeingWritten && (r.ok() || EndsInsideARecord(r))) {
    std::fprintf(stderr,
                 "%s: the movie is still being written, so it is not checked to its end "
                 "(%lld records so far, no fault in them)\n",
                 cl.File.c_str(), static_cast<long long>(stream.Records));
    return kBadMovie;
  }
  if (!r.ok()) {
    ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize, 0, false);
    return kBadMovie;
  }
  std::printf("%s: good movie, %d x %d, %lld records\n", cl.File.c_str(), stream.Header.Width,
              stream.Header.Height, static_cast<long long>(stream.Records));
  return kDone;
}

std::string PngName(const std::string& dir, int64_t record) {
  char name[40];
  std::snprintf(name, sizeof name, "record-%05lld.png", static_cast<long long>(record));
  return (std::filesystem::path(dir) / name).string();
}

// The records are rendered as they are read, so render holds one piece of
// the file whatever its size. A fault stops it: the PNG pictures of the
// records before stay, the GIF is not written. A file that ends inside a
// record is rendered up to it, with a warning.
int RunRender(const CommandLine& cl) {
  // The movie would be lost under its own pictures.
  const std::string moviePath = MoviePath(cl);
  if (!cl.GifPath.empty() && SameFile(cl.GifPath, moviePath)) {
    std::fprintf(stderr, "brisklet-mvi: %s is the movie; the GIF needs a file of its own\n",
                 cl.GifPath.c_str());
    return kBadMovie;
  }
  RemoveTemporaryFilesOnSignal();
  MovieStream stream;
  ReadResult r = OpenMovieStream(stream, moviePath);
  if (!r.ok()) {
    ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize, 0, false);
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
  if (stream.BeingWritten) Warn(cl, kBeingWritten);
  const Palette palette = MakePalette(cl.Render.Weights);
  const int recordMs = RecordMilliseconds(stream.Header.FrameDelayCode);
  SubframeCanvas canvas;
  StartCanvas(canvas, stream.Header);
  GifMovie gif;
  Result<> written;
  r = WalkMovie(stream, [&](const FrameRecordView& record) {
    const int64_t number = stream.Records - 1;
    ApplyFrameRecord(canvas, record);
    const IndexedImage image = ComposeFrame(canvas, &record.Rect, cl.Render);
    if (!cl.GifPath.empty()) {
      if (number == 0) written = OpenGifMovie(gif, cl.GifPath, image.Width, image.Height, palette);
      if (written) written = AddGifFrame(gif, image, GifRecordDelay(number, recordMs));
    }
    if (written && !cl.PngDir.empty()) {
      const std::string name = PngName(cl.PngDir, number);
      written = SameFile(name, moviePath)
                    ? Failure{name + " is the movie; the pictures need files of their own"}
                    : WritePalettePng(name, image, palette);
    }
    return written.Ok();
  });
  if (!written) {
    std::fprintf(stderr, "brisklet-mvi: %s\n", written.Error().c_str());
    return kBadMovie;
  }
  if (!r.ok() && !ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize,
                                  stream.Records, true)) {
    return kBadMovie;
  }
  if (stream.Records == 0) {
    std::fprintf(stderr, "brisklet-mvi: %s: the movie has no records to render\n", cl.File.c_str());
    return kBadMovie;
  }
  if (!cl.GifPath.empty()) written = CloseGifMovie(gif);
  if (!written) {
    std::fprintf(stderr, "brisklet-mvi: %s\n", written.Error().c_str());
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

// Output that did not reach standard output (a full disk behind it) is a
// failure, told with the reason of the write that failed.
int FinishStandardOutput(int status) {
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int why = errno;
  if (failed && status == kDone) {
    std::fprintf(stderr, "brisklet-mvi: cannot write to standard output: %s\n",
                 why != 0 ? std::strerror(why) : "the write failed");
    return kBadMovie;
  }
  return status;
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("a command is needed");
  const auto asksHelp = [](const std::string& a) { return a == "--help" || a == "-h"; };
  if (args[0] == "help" || std::any_of(args.begin(), OptionsEnd(args), asksHelp)) {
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
  return FinishStandardOutput(Run(argc, argv));
}

}  // namespace
}  // namespace brisklet

int main(int argc, char** argv) { return brisklet::Main(argc, argv); }
