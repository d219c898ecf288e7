// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-convert/options.h"

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "convert/quoted.h"
#include "convert/time_text.h"
#include "convert/video_fit.h"
#include "encoder/dither_methods.h"
#include "moviefile/movie_format.h"
#include "util/option_table.h"

namespace brisklet {

namespace {

// Everything before the option lines. ConvertUsage puts the lines made from the option table
// straight after it, so the closing blank line is what separates the two.
constexpr const char* kUsageHead =
    "Usage: brisklet-convert [options] VIDEO OUTPUT.mvi\n"
    "       brisklet-convert --raw [options] FRAMES OUTPUT.mvi\n"
    "Turns a video file, or raw pictures, into a movie for the Siemens SL45i.\n"
    "\n"
    "VIDEO is any file FFmpeg reads; '-' reads standard input. Every 63 ms of the\n"
    "video's time is one tick, which takes the frame a player shows at that time,\n"
    "scaled to W*z by H*z screen pixels. The movie ends when the last frame has\n"
    "been shown for its duration. Two ticks make one record of the movie.\n"
    "\n"
    "With --raw, FRAMES holds raw frames back to back, each W*z by H*z pixels of\n"
    "three bytes (blue, green, red), rows from the top; '-' reads standard input.\n"
    "Each frame is one tick.\n"
    "\n";

// These lines are written by hand because the table cannot supply them: "--" has no entry there,
// and the entries of --help and --version carry an empty help text.
constexpr const char* kUsageTail =
    "  --                       ends the options: a VIDEO or OUTPUT after it may start with -\n"
    "  --help, --version\n";

// The option's value as a time.
Result<int64_t> TimeValue(const std::string& text, std::string_view name) {
  // The result goes unchanged into StartMicroseconds and DurationMicroseconds, so it counts
  // microseconds: 12.5 gives 12500000.
  const std::optional<int64_t> time = ParseTimeSpec(text);
  if (!time) {
    return Failure{std::string(name) + " must be a time such as 12.5 or 1:02:03.5, not " +
                   Quoted(text)};
  }
  return *time;
}

// The wording of the errors that ParseOptions reports itself. Errors about what a value means,
// such as an unknown fit mode, come from the callbacks in ConvertOptionTable instead.
OptionDialect ConvertDialect() {
  OptionDialect d;
  d.ValueAfterEquals = true;
  d.Unknown = [](std::string_view word) { return "unknown option " + Quoted(word); };
  d.Twice = [](std::string_view name) { return Quoted(name) + " is given twice"; };
  d.NoValue = [](std::string_view name) { return std::string(name) + " needs a value"; };
  // The bounds come from the option's own range, so the message follows a change of the table.
  // --compression, with a step of 1, gives "--compression must be 0 to 128, not" and the quoted
  // text; a larger step adds "in steps of".
  d.NotInRange = [](const CommandOption& option, const std::string& text) {
    const OptionRange& r = option.Range;
    return std::string(option.Name) + " must be " + std::to_string(r.Low) + " to " +
           std::to_string(r.High) + (r.Step > 1 ? " in steps of " + std::to_string(r.Step) : "") +
           ", not " + Quoted(text);
  };
  return d;
}

// The options of brisklet-convert, in the order of the usage, taking into
// options; videoOnly collects those that a --raw input has no use for.
std::vector<CommandOption> ConvertOptionTable(ConvertOptions& options,
                                              std::set<std::string_view>& videoOnly) {
  // The callbacks write through references to the caller's options and videoOnly, so both must
  // outlive the returned table. An option that is left out keeps its initial value from
  // ConvertSettings; the defaults named in the help texts are plain words and have to be kept
  // equal to those by hand.
  ConvertSettings& o = options.Settings;
  return {
      TextOption("--fit", "pad|crop|stretch",
                 "pad: the whole picture, black bars where the shapes\n"
                 "differ (default); crop: fill the movie, cut the edges;\n"
                 "stretch: fill the movie, squeezed",
                 [&](const std::string& value) -> Result<> {
                   const std::optional<FitMode> fit = ParseFitMode(value);
                   if (!fit)
                     return Failure{"--fit must be pad, crop or stretch, not " + Quoted(value)};
                   o.Fit = *fit;
                   // Only noted here, not judged, since --raw may still follow on the command
                   // line; ParseConvertOptions compares the two once all words are read. The set
                   // holds views, which is fine for string literals but would dangle for a
                   // temporary string.
                   videoOnly.insert("--fit");
                   return {};
                 })
          .WithHeading("Video:"),
      TextOption("--start", "T", "begin T into the video: seconds (12.5) or [hh:]mm:ss[.ms]",
                 [&](const std::string& value) -> Result<> {
                   const Result<int64_t> time = TimeValue(value, "--start");
                   if (!time) return Failure{time.Error()};
                   o.StartMicroseconds = *time;
                   videoOnly.insert("--start");
                   return {};
                 }),
      TextOption("--duration", "T", "convert T of the video (default: up to its end)",
                 [&](const std::string& value) -> Result<> {
                   const Result<int64_t> time = TimeValue(value, "--duration");
                   if (!time) return Failure{time.Error()};
                   // Zero is refused here and not in TimeValue, which --start shares: a start of 0
                   // is simply the beginning of the video.
                   if (*time == 0) return Failure{"--duration must be longer than 0"};
                   o.DurationMicroseconds = *time;
                   videoOnly.insert("--duration");
                   return {};
                 }),
      FlagOption("--raw", "the input is raw frames", Sets(o.Raw)).WithHeading("Movie:"),
      IntOption("--width", "N", "movie width, 40 to 96 in steps of 8 (default 96)",
                {kMinMovieWidth, kMaxMovieWidth, kMovieWidthStep},
                [&](int32_t n) { o.Params.W = n; }),
      IntOption("--height", "N", "movie height, 40 to 80 in steps of 4 (default 72)",
                {kMinMovieHeight, kMaxMovieHeight, kMovieHeightStep},
                [&](int32_t n) { o.Params.H = n; }),
      TextOption("--zoom", "100|50",
                 "screen pixels per movie pixel: 100 one, 50 two by two (default 100)",
                 [&](const std::string& value) -> Result<> {
                   // The percent sign is optional, though the usage shows only the bare numbers.
                   if (value == "100" || value == "100%") {
                     o.Params.ZoomFactor = 1;
                   } else if (value == "50" || value == "50%") {
                     // The factor counts screen pixels along each side of a movie pixel, so it
                     // grows as the percentage falls: at 50 a 96 by 72 movie takes pictures of 192
                     // by 144.
                     o.Params.ZoomFactor = 2;
                   } else {
                     return Failure{"--zoom must be 100 or 50, not " + Quoted(value)};
                   }
                   return {};
                 }),
      TextOption("--dither", "none|ordered|floyd-steinberg", "(default floyd-steinberg)",
                 [&](const std::string& value) -> Result<> {
                   // An unknown name yields no value and fails before Params is touched, so
                   // DitherMethod holds either its default or a method the encoder knows.
                   const std::optional<DitherMethodId> method = ParseDitherMethod(value);
                   if (!method) {
                     return Failure{"--dither must be none, ordered or floyd-steinberg, not " +
                                    Quoted(value)};
                   }
                   o.Params.DitherMethod = *method;
                   return {};
                 }),
      IntOption("--compression", "N", "0 to 128: how large a change must be to be sent (default 0)",
                {0, 128, 1}, [&](int32_t n) { o.Compression = n; }),
      IntOption("--brightness", "N",
                "the Brightness bar, 0 to 1024 (moved once before the first tick)", {0, 1024, 1},
                [&](int32_t n) { o.Brightness = n; }),
      IntOption("--contrast", "N", "the Contrast bar, 0 to 1024 (the other bar stands at 512)",
                {0, 1024, 1}, [&](int32_t n) { o.Contrast = n; }),
      FlagOption("--paused", "start paused instead of recording", Sets(o.Paused)),
      TextOption("--events", "FILE",
                 "script the session: lines 'TICK ACTION [VALUE]', applied before\n"
                 "the 0-based TICK; actions record, pause, stop, bright N,\n"
                 "contr N, cth N",
                 [&](const std::string& value) -> Result<> {
                   // Only the name is stored. A script that is missing or malformed does not fail
                   // while the command line is parsed.
                   o.EventsFile = value;
                   return {};
                 }),
      FlagOption("--quiet", "no progress line (otherwise shown on a terminal)",
                 Sets(options.Quiet)),
      FlagOption("-y", "overwrite OUTPUT if it exists", Sets(o.Overwrite)),
      FlagOption("--help", "", Sets(options.Help)).WithAlias("-h"),
      FlagOption("--version", "", Sets(options.Version)),
  };
}

}  // namespace

// Builds the help from the same table that parses the options, so a new option shows up in both at
// once.
std::string ConvertUsage() {
  // The table needs objects for its callbacks to refer to; these two serve just that and are
  // dropped afterwards.
  ConvertOptions unused;
  std::set<std::string_view> videoOnly;
  return kUsageHead + OptionUsage(ConvertOptionTable(unused, videoOnly), 2, 27) + kUsageTail;
}

// Needs argc of at least 1, since argv[0], the program's name, is skipped. Options are stored as
// they are met, while checks that involve several words wait until parsing is over, so the order
// of the words does not matter to them.
Result<ConvertOptions> ParseConvertOptions(int argc, char** argv) {
  ConvertOptions options;
  ConvertSettings& o = options.Settings;
  std::vector<std::string> positional;
  std::set<std::string_view> videoOnly;
  const Result<> parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                       ConvertOptionTable(options, videoOnly), ConvertDialect(),
                                       [&](const std::string& word) -> Result<> {
                                         // A third word stops the parsing, so positional never
                                         // holds more than the input and the output.
                                         if (positional.size() == 2)
                                           return Failure{"too many arguments: " + Quoted(word)};
                                         positional.push_back(word);
                                         return {};
                                       });
  if (!parsed) return Failure{parsed.Error()};
  // Has to come before the checks below, so that --help or --version works without VIDEO and
  // OUTPUT. The caller must look at these two flags first, as Input and Output are not filled in
  // then.
  if (options.Help || options.Version) return options;
  // The order of this list decides which option is named when several clash: --raw with both
  // --start and --fit complains about --fit.
  for (const char* option : {"--fit", "--start", "--duration"}) {
    if (o.Raw && videoOnly.count(option)) {
      return Failure{std::string(option) + " is for video files, not --raw frames"};
    }
  }
  if (positional.size() < 2) {
    // A single word is taken as the input, so only OUTPUT is reported as missing then.
    return Failure{positional.empty() ? "missing INPUT and OUTPUT" : "missing OUTPUT"};
  }
  // Only the second word is refused; as the first, "-" means standard input.
  if (positional[1] == "-") {
    return Failure{"OUTPUT must be a file: a movie cannot be written to standard output"};
  }
  o.Input = positional[0];
  o.Output = positional[1];
  return options;
}

}  // namespace brisklet
