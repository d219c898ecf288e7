#include "convert/events.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "convert/quoted.h"

namespace brisklet {

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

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

bool ParseEvents(const std::string& text, std::vector<SessionEvent>& events, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line);
    std::string tick, name, value, extra;
    words >> tick >> name >> value >> extra;
    if (tick.empty() || tick[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    SessionEvent e;
    if (!ParseNumber(tick, e.Tick) || e.Tick < 0)
      return fail(Quoted(tick) + " is not a tick number");
    const auto* info = std::find_if(std::begin(kActions), std::end(kActions),
                                    [&](const ActionInfo& a) { return name == a.name; });
    if (info == std::end(kActions))
      return fail(name.empty() ? "an action is missing"
                               : "unknown action " + Quoted(name) +
                                     " (record, pause, stop, bright, contr or cth)");
    e.Action = info->action;
    if (info->maxValue < 0) {
      if (!value.empty()) return fail(name + " takes no value");
    } else {
      if (value.empty()) return fail(name + " needs a value");
      if (!ParseNumber(value, e.Value) || e.Value < 0 || e.Value > info->maxValue)
        return fail(name + " must be 0 to " + std::to_string(info->maxValue) + ", not " +
                    Quoted(value));
      if (!extra.empty()) return fail("unexpected " + Quoted(extra));
    }
    events.push_back(e);
  }
  // Lines may come in any order of ticks; those of one tick keep their order.
  std::stable_sort(events.begin(), events.end(),
                   [](const SessionEvent& a, const SessionEvent& b) { return a.Tick < b.Tick; });
  return true;
}

}  // namespace brisklet
