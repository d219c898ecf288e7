// brisklet-convert: a movie for the Siemens SL45i from pictures, without a window.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/brisklet-convert/events.h"
#include "tools/brisklet-convert/options.h"
#include "tools/brisklet-convert/raw_input.h"
#include "tools/brisklet-convert/session.h"

using namespace brisklet;

namespace {

int Fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "brisklet-convert: %s\n", message.c_str());
  return status;
}

bool ReadEvents(const std::string& path, std::vector<SessionEvent>& events, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open events file " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!ParseEvents(text.str(), events, error)) {
    error = "events file " + path + ", " + error;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ConvertOptions options;
  std::string error;
  if (!ParseConvertOptions(argc, argv, options, error)) return Fail(error + " (see --help)", 2);
  if (options.Help) {
    std::fputs(kConvertUsage, stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("brisklet-convert %s\n", BRISKLET_VERSION);
    return 0;
  }
  if (!options.Raw)
    return Fail("reading video files is not built in; give --raw for raw frames", 2);

  std::vector<SessionEvent> events;
  if (!options.EventsFile.empty() && !ReadEvents(options.EventsFile, events, error))
    return Fail(error, 2);
  auto input = RawFrameInput::Open(options.Input, error);
  if (!input) return Fail(error);
  const MovieParams& p = options.Params;
  input->SetFrameBytes(size_t(p.W) * p.ZoomFactor * p.H * p.ZoomFactor * 3);

  const SessionResult result = RunSession(options, *input, events);
  if (!result.Status.empty()) std::fprintf(stderr, "%s\n", result.Status.c_str());
  if (!result.Ok) return Fail(result.Problem);
  if (!result.Problem.empty())
    std::fprintf(stderr, "brisklet-convert: %s\n", result.Problem.c_str());
  return 0;
}
