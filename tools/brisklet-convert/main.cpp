// brisklet-convert: a movie for the Siemens SL45i from a video file or from
// raw pictures, without a window.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/brisklet-convert/events.h"
#include "tools/brisklet-convert/options.h"
#include "tools/brisklet-convert/progress.h"
#include "tools/brisklet-convert/raw_input.h"
#include "tools/brisklet-convert/session.h"
#include "tools/brisklet-convert/video_input.h"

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

std::unique_ptr<FrameInput> OpenInput(const ConvertOptions& options, std::string& error) {
  const MovieParams& p = options.Params;
  if (options.Raw) {
    auto raw = RawFrameInput::Open(options.Input, error);
    if (raw) raw->SetFrameBytes(size_t(p.W) * p.ZoomFactor * p.H * p.ZoomFactor * 3);
    return raw;
  }
  QuietenLibavMessages();
  VideoInputOptions video;
  video.Path = options.Input == "-" ? "pipe:0" : options.Input;
  video.Name = options.Input == "-" ? "standard input" : options.Input;
  video.Width = p.W * p.ZoomFactor;
  video.Height = p.H * p.ZoomFactor;
  video.Fit = options.Fit.value_or(FitMode::Pad);
  video.StartMicroseconds = options.Start.value_or(0);
  video.DurationMicroseconds = options.Duration.value_or(-1);
  return OpenVideoInput(video, error);
}

// Redraws the progress line on the terminal at most ten times a second.
class ProgressLine {
 public:
  explicit ProgressLine(int64_t expectedTicks) : expected_(expectedTicks) {}
  void Update(int64_t ticks) {
    const auto now = std::chrono::steady_clock::now();
    if (ticks > 1 && now - shown_ < std::chrono::milliseconds(100)) return;
    shown_ = now;
    ProgressReport report;
    report.Ticks = ticks;
    report.ExpectedTicks = expected_;
    report.ElapsedSeconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r%s\033[K", FormatProgress(report).c_str());
  }
  void Clear() { std::fputs("\r\033[K", stderr); }

 private:
  int64_t expected_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point shown_{};
};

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

  std::vector<SessionEvent> events;
  if (!options.EventsFile.empty() && !ReadEvents(options.EventsFile, events, error))
    return Fail(error, 2);
  const std::unique_ptr<FrameInput> input = OpenInput(options, error);
  if (!input) return Fail(error);

  std::unique_ptr<ProgressLine> progress;
  if (!options.Quiet && isatty(STDERR_FILENO))
    progress = std::make_unique<ProgressLine>(input->ExpectedFrames());
  TickObserver observer = nullptr;
  if (progress) observer = [&](int64_t ticks) { progress->Update(ticks); };

  const SessionResult result = RunSession(options, *input, events, observer);
  if (progress) progress->Clear();
  if (!result.Status.empty()) std::fprintf(stderr, "%s\n", result.Status.c_str());
  if (!result.Ok) return Fail(result.Problem);
  if (!result.Problem.empty())
    std::fprintf(stderr, "brisklet-convert: %s\n", result.Problem.c_str());
  return 0;
}
