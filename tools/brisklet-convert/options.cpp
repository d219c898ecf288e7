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
    "  --help, --version\n";

namespace {

// "--name value" or "--name=value"; advances i past what it used.
bool TakeValue(int argc, char** argv, int& i, std::string_view name, std::string& value,
               std::string& error) {
  std::string_view arg = argv[i];
  if (arg.size() > name.size() && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  if (i + 1 >= argc) {
    error = std::string(name) + " needs a value";
    return false;
  }
  value = argv[++i];
  return true;
}

bool IntInRange(const std::string& name, const std::string& text, int32_t low, int32_t high,
                int32_t step, int32_t& value, std::string& error) {
  int32_t v = 0;
  if (!ParseInt(text, v) || v < low || v > high || (v - low) % step != 0) {
    error = name + " must be " + std::to_string(low) + " to " + std::to_string(high) +
            (step > 1 ? " in steps of " + std::to_string(step) : "") + ", not " + Quoted(text);
    return false;
  }
  value = v;
  return true;
}

bool TimeValue(const std::string& name, const std::string& text, int64_t& value,
               std::string& error) {
  const std::optional<int64_t> time = ParseTimeSpec(text);
  if (!time) {
    error = name + " must be a time such as 12.5 or 1:02:03.5, not " + Quoted(text);
    return false;
  }
  value = *time;
  return true;
}

}  // namespace

bool ParseConvertOptions(int argc, char** argv, ConvertOptions& options, std::string& error) {
  ConvertSettings& o = options.Settings;
  std::string positional[2];
  int positionals = 0;
  std::set<std::string_view> given;  // each option once: a second value is a slip, not a choice
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-') {
      const std::string_view name = arg.substr(0, arg.find('='));
      if (!given.insert(name == "-h" ? "--help" : name).second) {
        error = std::string(Quoted(name)) + " is given twice";
        return false;
      }
    }
    auto is = [&](std::string_view name) {
      return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                             arg[name.size()] == '=');
    };
    std::string value;
    int32_t n = 0;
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
      if (!TakeValue(argc, argv, i, "--width", value, error) ||
          !IntInRange("--width", value, 40, 96, 8, o.Params.W, error))
        return false;
    } else if (is("--height")) {
      if (!TakeValue(argc, argv, i, "--height", value, error) ||
          !IntInRange("--height", value, 40, 80, 4, o.Params.H, error))
        return false;
    } else if (is("--zoom")) {
      if (!TakeValue(argc, argv, i, "--zoom", value, error)) return false;
      if (value == "100" || value == "100%") {
        o.Params.ZoomFactor = 1;
      } else if (value == "50" || value == "50%") {
        o.Params.ZoomFactor = 2;
      } else {
        error = "--zoom must be 100 or 50, not " + Quoted(value);
        return false;
      }
    } else if (is("--dither")) {
      if (!TakeValue(argc, argv, i, "--dither", value, error)) return false;
      if (value == "none") {
        o.Params.DitherMethod = kDitherNone;
      } else if (value == "ordered") {
        o.Params.DitherMethod = kDitherOrdered;
      } else if (value == "floyd-steinberg") {
        o.Params.DitherMethod = kDitherFloydSteinberg;
      } else {
        error = "--dither must be none, ordered or floyd-steinberg, not " + Quoted(value);
        return false;
      }
    } else if (is("--compression")) {
      if (!TakeValue(argc, argv, i, "--compression", value, error) ||
          !IntInRange("--compression", value, 0, 128, 1, o.Compression, error))
        return false;
    } else if (is("--brightness")) {
      if (!TakeValue(argc, argv, i, "--brightness", value, error) ||
          !IntInRange("--brightness", value, 0, 1024, 1, n, error))
        return false;
      o.Brightness = n;
    } else if (is("--contrast")) {
      if (!TakeValue(argc, argv, i, "--contrast", value, error) ||
          !IntInRange("--contrast", value, 0, 1024, 1, n, error))
        return false;
      o.Contrast = n;
    } else if (is("--fit")) {
      if (!TakeValue(argc, argv, i, "--fit", value, error)) return false;
      const std::optional<FitMode> fit = ParseFitMode(value);
      if (!fit) {
        error = "--fit must be pad, crop or stretch, not " + Quoted(value);
        return false;
      }
      o.Fit = *fit;
    } else if (is("--start")) {
      if (!TakeValue(argc, argv, i, "--start", value, error) ||
          !TimeValue("--start", value, o.StartMicroseconds, error))
        return false;
    } else if (is("--duration")) {
      if (!TakeValue(argc, argv, i, "--duration", value, error) ||
          !TimeValue("--duration", value, o.DurationMicroseconds, error))
        return false;
      if (o.DurationMicroseconds == 0) {
        error = "--duration must be longer than 0";
        return false;
      }
    } else if (is("--events")) {
      if (!TakeValue(argc, argv, i, "--events", o.EventsFile, error)) return false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + Quoted(arg);
      return false;
    } else if (positionals < 2) {
      positional[positionals++] = std::string(arg);
    } else {
      error = "too many arguments: " + Quoted(arg);
      return false;
    }
  }
  if (options.Help || options.Version) return true;
  for (const char* videoOnly : {"--fit", "--start", "--duration"}) {
    if (o.Raw && given.count(videoOnly)) {
      error = std::string(videoOnly) + " is for video files, not --raw frames";
      return false;
    }
  }
  if (positionals < 2) {
    error = positionals == 0 ? "missing INPUT and OUTPUT" : "missing OUTPUT";
    return false;
  }
  if (positional[1] == "-") {
    error = "OUTPUT must be a file: a movie cannot be written to standard output";
    return false;
  }
  o.Input = positional[0];
  o.Output = positional[1];
  return true;
}

}  // namespace brisklet
