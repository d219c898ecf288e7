// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-convert: a movie for the Siemens SL45i from a video file or from
// raw pictures, without a window.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "convert/events.h"
#include "convert/open_input.h"
#include "convert/progress.h"
#include "convert/session.h"
#include "moviefile/movie_format.h"
#include "tools/brisklet-convert/options.h"
#include "util/standard_descriptors.h"
#include "util/standard_output.h"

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

// The first SIGINT, SIGTERM or SIGHUP, 0 before one came. Lock-free, so the
// handler may set it on whichever thread the signal lands (FFmpeg's too).
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The first signal only takes note: the session sees it after its tick, or
// while a video waits for its named pipe, and stops, on a whole record, and
// the status line is printed. A second one ends the program at once, for a
// conversion that waits for a picture that does not come (raw frames, or
// standard input); the file still ends on a whole record, since each record
// reaches it in one write.
extern "C" void OnStopSignal(int signal) {
  int none = 0;
  if (caughtSignal.compare_exchange_strong(none, signal)) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);  // taken as the handler returns
}

void StopOnSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;  // reads and writes go on as if nothing came
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a movie must never become standard error.
  if (!OpenStandardDescriptors()) return 1;
  // Past the file size limit a write then fails like one to a full disk,
  // instead of the signal ending the program with half a record in the file.
  std::signal(SIGXFSZ, SIG_IGN);
  StopOnSignals();
  Result<ConvertOptions> parsed = ParseConvertOptions(argc, argv);
  if (!parsed) return Fail(parsed.Error() + " (see --help)", 2);
  ConvertOptions& options = *parsed;
  if (options.Help) {
    std::fputs(ConvertUsage().c_str(), stdout);
    return FinishStandardOutput("brisklet-convert", 0);
  }
  if (options.Version) {
    std::printf("brisklet-convert %s\n", BRISKLET_VERSION);
    return FinishStandardOutput("brisklet-convert", 0);
  }

  ConvertSettings& settings = options.Settings;
  if (!settings.EventsFile.empty()) {
    Result<std::vector<SessionEvent>> events = ReadEventsFile(settings.EventsFile);
    if (!events) return Fail(events.Error(), 2);
    settings.Events = std::move(*events);
  }
  if (settings.Input == "-" && isatty(STDIN_FILENO)) {
    return Fail("standard input is a terminal; send the " +
                std::string(settings.Raw ? "frames" : "video") +
                " into it through a pipe or with <");
  }
  SessionControl control;
  // A signal presses Stop where the conversion asks: after each tick, and
  // while the input waits for a pipe's writer or for its next bytes.
  const auto stopAsked = [&control] {
    if (caughtSignal != 0) control.Stop();
    return control.StopRequested();
  };
  const Result<std::unique_ptr<FrameInput>> opened = OpenFrameInput(settings, stopAsked);
  // A signal while the input was opened: no movie is begun.
  if (caughtSignal != 0) return 128 + caughtSignal;
  if (!opened) return Fail(opened.Error());
  FrameInput* const input = opened->get();

  std::unique_ptr<ProgressLine> progress;
  if (!options.Quiet && isatty(STDERR_FILENO))
    progress = std::make_unique<ProgressLine>(input->ExpectedTicks());
  bool warnedOfTheCard = false;
  const ProgressCallback observer = [&](const SessionProgress& p) {
    if (p.OutgrowsMemoryCard && !warnedOfTheCard) {
      warnedOfTheCard = true;
      if (progress) progress->Clear();
      std::fprintf(stderr,
                   "brisklet-convert: %s has grown past %lld MB, more than the phone's memory "
                   "card holds; the conversion goes on\n",
                   settings.Output.c_str(), static_cast<long long>(kMemoryCardSize / 1000000));
    }
    if (progress) progress->Update(p.Ticks);
    stopAsked();
  };

  NoPresentation view;
  const SessionResult result = RunSession(settings, *input, control, view, observer);
  if (progress) progress->Clear();
  if (!result.Status.empty()) std::fprintf(stderr, "%s\n", result.Status.c_str());
  // One line each: the fault, or remarks such as skipped packets.
  for (size_t at = 0; at < result.Problem.size();) {
    const size_t end = std::min(result.Problem.find('\n', at), result.Problem.size());
    std::fprintf(stderr, "brisklet-convert: %s\n", result.Problem.substr(at, end - at).c_str());
    at = end + 1;
  }
  // Stopped by a signal: the usual status of a program it ended, 130 for Ctrl-C.
  if (caughtSignal != 0) return 128 + caughtSignal;
  return result.Ok() ? 0 : 1;
}
