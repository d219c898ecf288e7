// brisklet-convert: a movie for the Siemens SL45i from a video file or from
// raw pictures, without a window.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "convert/events.h"
#include "convert/open_input.h"
#include "convert/progress.h"
#include "convert/session.h"
#include "tools/brisklet-convert/options.h"

using namespace brisklet;

namespace {

int Fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "brisklet-convert: %s\n", message.c_str());
  return status;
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

  ConvertSettings& settings = options.Settings;
  if (!settings.EventsFile.empty() && !ReadEventsFile(settings.EventsFile, settings.Events, error))
    return Fail(error, 2);
  if (settings.Input == "-" && isatty(STDIN_FILENO)) {
    return Fail("standard input is a terminal; send the " +
                std::string(settings.Raw ? "frames" : "video") +
                " into it through a pipe or with <");
  }
  const std::unique_ptr<FrameInput> input = OpenFrameInput(settings, error);
  if (!input) return Fail(error);

  std::unique_ptr<ProgressLine> progress;
  if (!options.Quiet && isatty(STDERR_FILENO))
    progress = std::make_unique<ProgressLine>(input->ExpectedTicks());
  ProgressCallback observer = nullptr;
  if (progress) observer = [&](const SessionProgress& p) { progress->Update(p.Ticks); };

  SessionControl control;
  NoPresentation view;
  const SessionResult result = RunSession(settings, *input, control, view, observer);
  if (progress) progress->Clear();
  if (!result.Status.empty()) std::fprintf(stderr, "%s\n", result.Status.c_str());
  if (!result.Ok()) return Fail(result.Problem);
  if (!result.Problem.empty())
    std::fprintf(stderr, "brisklet-convert: %s\n", result.Problem.c_str());
  return 0;
}
