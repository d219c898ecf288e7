// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests' own servers (Xvfb, the headless desktops) do with the
// programs they start: read the line a program says once it is ready, and
// end it, by force if it does not end when asked.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace brisklet::test {

// The first line a program writes into fd (the pipe's reading end), without
// its newline; empty if no whole line came within seconds.
inline std::string ReadLineFrom(int fd, int seconds) {
  std::string text;
  pollfd wait{fd, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  const size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

// Asks the child pid to end (also when it is stopped), gives it three
// seconds, then kills it; waits for it either way.
inline void StopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGCONT);
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace brisklet::test
