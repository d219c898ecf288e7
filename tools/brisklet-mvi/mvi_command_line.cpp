#include "tools/brisklet-mvi/mvi_command_line.h"

#include <algorithm>
#include <set>

#include "util/parse_int.h"

namespace brisklet {

std::vector<std::string>::const_iterator OptionsEnd(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--");
}

Result<CommandLine> ParseArguments(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.Command = args[0];
  const bool render = cl.Command == "render", play = cl.Command == "play";
  if (cl.Command != "info" && cl.Command != "check" && !render && !play) {
    return Failure{"unknown command '" + cl.Command + "'"};
  }
  std::set<std::string> given;  // each option once: a second value is a slip, not a choice
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      if (!cl.File.empty()) return Failure{"one FILE only"};
      cl.File = a;
      continue;
    }
    if (!given.insert(a).second) return Failure{a + " is given twice"};
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--json" && cl.Command == "info") {
      cl.Json = true;
    } else if (a == "--png" && render) {
      if (!value(cl.PngDir)) return Failure{"--png needs a folder"};
    } else if (a == "--gif" && render) {
      if (!value(cl.GifPath)) return Failure{"--gif needs a file name"};
    } else if (a == "--scale" && (render || play)) {
      if (!value(v) || !ParseInt(v, 1, kMaxScale, cl.Render.Scale)) {
        return Failure{"--scale needs a whole number from 1 to 32"};
      }
    } else if (a == "--weights" && (render || play)) {
      value(v);  // with no value at all, v stays empty and is refused as such
      const Result<SubframeWeights> weights = ParseWeights(v);
      if (!weights) return Failure{"--weights needs " + weights.Error()};
      cl.Render.Weights = *weights;
    } else if (a == "--outline" && (render || play)) {
      cl.Render.Outline = true;
    } else if (a == "--subframes" && render) {
      cl.Render.Subframes = true;
    } else if (a == "--blend" && play) {
      cl.Blend = true;
    } else if (a == "--quit-after" && play) {
      if (!value(v) || !ParseInt(v, 1, 24 * 3600 * 1000, cl.QuitAfterMs)) {
        return Failure{"--quit-after needs milliseconds"};
      }
    } else {
      return Failure{"unknown option '" + a + "' for " + cl.Command};
    }
  }
  if (cl.File.empty()) return Failure{cl.Command + " needs a FILE"};
  if (render && cl.PngDir.empty() && cl.GifPath.empty())
    return Failure{"render needs --png or --gif"};
  return cl;
}

}  // namespace brisklet
