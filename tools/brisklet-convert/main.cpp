// brisklet-convert: a movie for the Siemens SL45i from a video file or from
// raw pictures, without a window.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "convert/events.h"
#include "convert/input_file.h"
#include "tools/brisklet-convert/options.h"
#include "convert/progress.h"
#include "convert/raw_input.h"
#include "convert/session.h"
#include "convert/video_input.h"

using namespace brisklet;

namespace {

int Fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "brisklet-convert: %s\n", message.c_str());
  return status;
}

// A line for every tick of a 24-hour movie fits many times over.
constexpr size_t kMaxEventsFileBytes = size_t{16} << 20;

bool ReadEvents(const std::string& path, std::vector<SessionEvent>& events, std::string& error) {
  struct stat info;
  const HandleCloser file{OpenInputFile(path, info, error, "events file ")};
  if (file.Handle < 0) return false;
  std::string text;
  char piece[65536];
  for (;;) {
    const ssize_t got = ::read(file.Handle, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read events file " + path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    if (text.size() + size_t(got) > kMaxEventsFileBytes) {
      error = "events file " + path + " is larger than 16 MiB";
      return false;
    }
    text.append(piece, size_t(got));
  }
  if (!ParseEvents(text, events, error)) {
    error = "events file " + path + ", " + error;
    return false;
  }
  return true;
}

std::unique_ptr<FrameInput> OpenInput(const ConvertOptions& options, HandleCloser& pipe,
                                      std::string& error) {
  const MovieParams& p = options.Params;
  if (options.Input == "-" && isatty(STDIN_FILENO)) {
    error = "standard input is a terminal; send the " +
            std::string(options.Raw ? "frames" : "video") + " into it through a pipe or with <";
    return nullptr;
  }
  if (options.Raw) {
    auto raw = RawFrameInput::Open(options.Input, error);
    if (raw) raw->SetFrameBytes(CaptureBytes(p));
    return raw;
  }
  QuietenLibavMessages();
  VideoInputOptions video;
  video.Path = options.Input == "-" ? "pipe:0" : options.Input;
  struct stat info;
  if (options.Input != "-" && ::stat(options.Input.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
    // FFmpeg would wait in open() for a writer that may never come; opened
    // here, a pipe without one reads as empty.
    pipe.Handle = OpenInputFile(options.Input, info, error);
    if (pipe.Handle < 0) return nullptr;
    video.Path = "pipe:" + std::to_string(pipe.Handle);
  }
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

// Output that did not reach standard output (a full disk behind it) is a failure.
int FinishStandardOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return Fail(std::string("cannot write to standard output: ") + std::strerror(errno));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Past the file size limit a write then fails like one to a full disk,
  // instead of the signal ending the program with half a record in the file.
  std::signal(SIGXFSZ, SIG_IGN);
  ConvertOptions options;
  std::string error;
  if (!ParseConvertOptions(argc, argv, options, error)) return Fail(error + " (see --help)", 2);
  if (options.Help) {
    std::fputs(kConvertUsage, stdout);
    return FinishStandardOutput(0);
  }
  if (options.Version) {
    std::printf("brisklet-convert %s\n", BRISKLET_VERSION);
    return FinishStandardOutput(0);
  }

  std::vector<SessionEvent> events;
  if (!options.EventsFile.empty() && !ReadEvents(options.EventsFile, events, error))
    return Fail(error, 2);
  HandleCloser pipe;
  const std::unique_ptr<FrameInput> input = OpenInput(options, pipe, error);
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
