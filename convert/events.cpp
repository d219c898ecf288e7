// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/events.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>

#include "convert/input_file.h"
#include "convert/quoted.h"
#include "util/parse_int.h"

namespace brisklet {

namespace {

// A line for every tick of a 24-hour movie fits many times over.
constexpr size_t kMaxEventsFileBytes = size_t{16} << 20;

// maxValue does two jobs: its sign tells whether the action takes a value, and otherwise it is the
// highest value allowed, itself included.
struct ActionInfo {
  const char* name;
  EventAction action;
  int32_t maxValue;  // -1: takes no value
};

constexpr ActionInfo kActions[] = {
    {"record", EventAction::Record, -1}, {"pause", EventAction::Pause, -1},
    {"stop", EventAction::Stop, -1},     {"bright", EventAction::Bright, 1024},
    {"contr", EventAction::Contr, 1024}, {"cth", EventAction::Cth, 128},
};

}  // namespace

// Goes line by line and gives up at the first fault, so a caller gets either all the events or one
// message, never a partial list.
Result<std::vector<SessionEvent>> ParseEvents(const std::string& text) {
  std::vector<SessionEvent> events;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // A text shorter than the mark compares unequal and is kept whole.
  std::istringstream lines(text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0
                               ? text.substr(kByteOrderMark.size())
                               : text);
  std::string line;
  // Skipped lines are counted too, so the number in a message matches what an editor shows.
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line);
    std::string tick, name, value, extra;
    // Words that are missing stay empty, which the checks below rely on: "30 stop" leaves value
    // and extra empty. The carriage return of a Windows line ending is skipped as white space.
    words >> tick >> name >> value >> extra;
    // Only a '#' that begins the first word makes a comment: in "30 bright 512 # up" it lands in
    // extra and the line is refused.
    if (tick.empty() || tick[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      return Failure{"line " + std::to_string(number) + ": " + why};
    };
    SessionEvent e;
    if (!ParseInt(tick, e.Tick) || e.Tick < 0) return fail(Quoted(tick) + " is not a tick number");
    const auto* info = std::find_if(std::begin(kActions), std::end(kActions),
                                    [&](const ActionInfo& a) { return name == a.name; });
    if (info == std::end(kActions))
      return fail(name.empty() ? "an action is missing"
                               : "unknown action " + Quoted(name) +
                                     " (record, pause, stop, bright, contr or cth)");
    e.Action = info->action;
    if (info->maxValue < 0) {
      // Looking at value is enough here, as extra cannot be filled without it.
      if (!value.empty()) return fail(name + " takes no value");
    } else {
      if (value.empty()) return fail(name + " needs a value");
      if (!ParseInt(value, e.Value) || e.Value < 0 || e.Value > info->maxValue)
        return fail(name + " must be 0 to " + std::to_string(info->maxValue) + ", not " +
                    Quoted(value));
      if (!extra.empty()) return fail("unexpected " + Quoted(extra));
    }
    events.push_back(e);
  }
  // Lines may come in any order of ticks; those of one tick keep their order.
  std::stable_sort(events.begin(), events.end(),
                   [](const SessionEvent& a, const SessionEvent& b) { return a.Tick < b.Tick; });
  return events;
}

Result<std::vector<SessionEvent>> ReadEventsFile(const std::string& path) {
  const Result<OpenedFile> opened = OpenInputFile(path, "events file ");
  if (!opened) return Failure{opened.Error()};
  // Closes the handle on every return below.
  const HandleCloser file{opened->Handle};
  std::string text;
  char piece[65536];
  for (;;) {
    // A pipe may hand over less than was asked for, so only a read of 0 bytes counts as the end.
    const ssize_t got = ::read(file.Handle, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{"cannot read events file " + path + ": " + std::strerror(errno)};
    if (got == 0) break;
    // Checked before appending, so text never grows past the limit; a file of exactly 16 MiB still
    // passes.
    if (text.size() + size_t(got) > kMaxEventsFileBytes)
      return Failure{"events file " + path + " is larger than 16 MiB"};
    text.append(piece, size_t(got));
  }
  Result<std::vector<SessionEvent>> events = ParseEvents(text);
  if (!events) return Failure{"events file " + path + ", " + events.Error()};
  return events;
}

}  // namespace brisklet
