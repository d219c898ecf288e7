#include "tools/brisklet-convert/options.h"

#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "convert/quoted.h"
#include "convert/video_input.h"
#include "util/parse_int.h"

namespace brisklet {

const char* const kConvertUsage =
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
    "\n"
    "Video:\n"
    "  --fit pad|crop|stretch   pad: the whole picture, black bars where the shapes\n"
    "                           differ (default); crop: fill the movie, cut the edges;\n"
    "                           stretch: fill the movie, squeezed\n"
    "  --start T                begin T into the video: seconds (12.5) or [hh:]mm:ss[.ms]\n"
    "  --duration T             convert T of the video (default: up to its end)\n"
    "Movie:\n"
    "  --raw                    the input is raw frames\n"
    "  --width N                movie width, 40 to 96 in steps of 8 (default 96)\n"
    "  --height N               movie height, 40 to 80 in steps of 4 (default 72)\n"
    "  --zoom 100|50            screen pixels per movie pixel: 100 one, 50 two by two (default "
    "100)\n"
    "  --dither none|ordered|floyd-steinberg   (default floyd-steinberg)\n"
    "  --compression N          0 to 128: how large a change must be to be sent (default 0)\n"
    "  --brightness N           the Brightness bar, 0 to 1024 (moved once before the first tick)\n"
    "  --contrast N             the Contrast bar, 0 to 1024 (the other bar stands at 512)\n"
    "  --paused                 start paused instead of recording\n"
    "  --events FILE            script the session: lines 'TICK ACTION [VALUE]', applied before\n"
    "                           the 0-based TICK; actions record, pause, stop, bright N,\n"
    "                           contr N, cth N\n"
    "  --quiet                  no progress line (otherwise shown on a terminal)\n"
    "  -y                       overwrite OUTPUT if it exists\n"
    "  --                       ends the options: a VIDEO or OUTPUT after it may start with -\n"
    "  --help, --version\n";

namespace {

// "--name value" or "--name=value"; advances i past what it used.
Result<std::string> TakeValue(int argc, char** argv, int& i, std::string_view name) {
  std::string_view arg = argv[i];
  if (arg.size() > name.size() && arg[name.size()] == '=')
    return std::string(arg.substr(name.size() + 1));
  if (i + 1 >= argc) return Failure{std::string(name) + " needs a value"};
  return std::string(argv[++i]);
}

// The option's value taken, as a number of the range.
Result<int32_t> IntInRange(const Result<std::string>& taken, const std::string& name, int32_t low,
                           int32_t high, int32_t step) {
  if (!taken) return Failure{taken.Error()};
  const std::string& text = *taken;
  int32_t v = 0;
  if (!ParseInt(text, v) || v < low || v > high || (v - low) % step != 0) {
    return Failure{name + " must be " + std::to_string(low) + " to " + std::to_string(high) +
                   (step > 1 ? " in steps of " + std::to_string(step) : "") + ", not " +
                   Quoted(text)};
  }
  return v;
}

// The option's value taken, as a time.
Result<int64_t> TimeValue(const Result<std::string>& taken, const std::string& name) {
  if (!taken) return Failure{taken.Error()};
  const std::string& text = *taken;
  const std::optional<int64_t> time = ParseTimeSpec(text);
  if (!time)
    return Failure{name + " must be a time such as 12.5 or 1:02:03.5, not " + Quoted(text)};
  return *time;
}

}  // namespace

Result<ConvertOptions> ParseConvertOptions(int argc, char** argv) {
  ConvertOptions options;
  ConvertSettings& o = options.Settings;
  std::string positional[2];
  int positionals = 0;
  std::set<std::string_view> given;  // each option once: a second value is a slip, not a choice
  bool optionsEnded = false;         // after "--" every word is INPUT or OUTPUT
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (!option) {
      if (positionals == 2) return Failure{"too many arguments: " + Quoted(arg)};
      positional[positionals++] = std::string(arg);
      continue;
    }
    const std::string_view optionName = arg.substr(0, arg.find('='));
    if (!given.insert(optionName == "-h" ? "--help" : optionName).second)
      return Failure{std::string(Quoted(optionName)) + " is given twice"};
    auto is = [&](std::string_view name) {
      return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                             arg[name.size()] == '=');
    };
    // The option's value, or why it has none.
    auto take = [&](std::string_view name) { return TakeValue(argc, argv, i, name); };
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--raw") {
      o.Raw = true;
    } else if (arg == "--paused") {
      o.Paused = true;
    } else if (arg == "--quiet") {
      options.Quiet = true;
    } else if (arg == "-y") {
      o.Overwrite = true;
    } else if (is("--width")) {
      const Result<int32_t> n = IntInRange(take("--width"), "--width", 40, 96, 8);
      if (!n) return Failure{n.Error()};
      o.Params.W = *n;
    } else if (is("--height")) {
      const Result<int32_t> n = IntInRange(take("--height"), "--height", 40, 80, 4);
      if (!n) return Failure{n.Error()};
      o.Params.H = *n;
    } else if (is("--zoom")) {
      const Result<std::string> taken = take("--zoom");
      if (!taken) return Failure{taken.Error()};
      const std::string& value = *taken;
      if (value == "100" || value == "100%") {
        o.Params.ZoomFactor = 1;
      } else if (value == "50" || value == "50%") {
        o.Params.ZoomFactor = 2;
      } else {
        return Failure{"--zoom must be 100 or 50, not " + Quoted(value)};
      }
    } else if (is("--dither")) {
      const Result<std::string> taken = take("--dither");
      if (!taken) return Failure{taken.Error()};
      const std::string& value = *taken;
      if (value == "none") {
        o.Params.DitherMethod = kDitherNone;
      } else if (value == "ordered") {
        o.Params.DitherMethod = kDitherOrdered;
      } else if (value == "floyd-steinberg") {
        o.Params.DitherMethod = kDitherFloydSteinberg;
      } else {
        return Failure{"--dither must be none, ordered or floyd-steinberg, not " + Quoted(value)};
      }
    } else if (is("--compression")) {
      const Result<int32_t> n = IntInRange(take("--compression"), "--compression", 0, 128, 1);
      if (!n) return Failure{n.Error()};
      o.Compression = *n;
    } else if (is("--brightness")) {
      const Result<int32_t> n = IntInRange(take("--brightness"), "--brightness", 0, 1024, 1);
      if (!n) return Failure{n.Error()};
      o.Brightness = *n;
    } else if (is("--contrast")) {
      const Result<int32_t> n = IntInRange(take("--contrast"), "--contrast", 0, 1024, 1);
      if (!n) return Failure{n.Error()};
      o.Contrast = *n;
    } else if (is("--fit")) {
      const Result<std::string> taken = take("--fit");
      if (!taken) return Failure{taken.Error()};
      const std::string& value = *taken;
      const std::optional<FitMode> fit = ParseFitMode(value);
      if (!fit) {
        return Failure{"--fit must be pad, crop or stretch, not " + Quoted(value)};
      }
      o.Fit = *fit;
    } else if (is("--start")) {
      const Result<int64_t> time = TimeValue(take("--start"), "--start");
      if (!time) return Failure{time.Error()};
      o.StartMicroseconds = *time;
    } else if (is("--duration")) {
      const Result<int64_t> time = TimeValue(take("--duration"), "--duration");
      if (!time) return Failure{time.Error()};
      o.DurationMicroseconds = *time;
      if (o.DurationMicroseconds == 0) {
        return Failure{"--duration must be longer than 0"};
      }
    } else if (is("--events")) {
      const Result<std::string> value = take("--events");
      if (!value) return Failure{value.Error()};
      o.EventsFile = *value;
    } else {
      return Failure{"unknown option " + Quoted(arg)};
    }
  }
  if (options.Help || options.Version) return options;
  for (const char* videoOnly : {"--fit", "--start", "--duration"}) {
    if (o.Raw && given.count(videoOnly)) {
      return Failure{std::string(videoOnly) + " is for video files, not --raw frames"};
    }
  }
  if (positionals < 2) {
    return Failure{positionals == 0 ? "missing INPUT and OUTPUT" : "missing OUTPUT"};
  }
  if (positional[1] == "-") {
    return Failure{"OUTPUT must be a file: a movie cannot be written to standard output"};
  }
  o.Input = positional[0];
  o.Output = positional[1];
  return options;
}

}  // namespace brisklet
