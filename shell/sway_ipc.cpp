// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace brisklet {

namespace {

constexpr char kMagic[] = "i3-ipc";        // every message starts with it
constexpr uint32_t kRunCommand = 0;        // the message type of a command
constexpr size_t kHeaderSize = 6 + 4 + 4;  // magic, payload length, type
constexpr int kAnswerMs = 1000;            // sway answers a command at once

// Reads exactly size bytes, waiting at most kAnswerMs for each part.
bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, kAnswerMs) <= 0) return false;
    const ssize_t n = read(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Runs the command through sway's socket; gives sway's answer (a JSON
// array with one result per command), or an empty one.
std::string RunCommand(const std::string& command) {
  const char* path = std::getenv("SWAYSOCK");
  sockaddr_un address{};
  if (!path || std::strlen(path) >= sizeof address.sun_path) return {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::string message(kMagic, 6);
    const auto length = static_cast<uint32_t>(command.size());
    message.append(reinterpret_cast<const char*>(&length), 4);  // host byte order
    message.append(reinterpret_cast<const char*>(&kRunCommand), 4);
    message += command;
    char header[kHeaderSize];
    if (write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size()) &&
        ReadAll(fd, header, kHeaderSize) && std::memcmp(header, kMagic, 6) == 0) {
      uint32_t size = 0;
      std::memcpy(&size, header + 6, 4);
      answer.resize(size);
      if (!ReadAll(fd, answer.data(), size)) answer.clear();
    }
  }
  close(fd);
  return answer;
}

}  // namespace

bool OnSway() {
  const char* path = std::getenv("SWAYSOCK");
  return path && *path;
}

bool SwayMoveX11Window(uint32_t window, QPoint shift) {
  // sway moves a floating window by whole pixels in one direction a step.
  std::string command = "[id=" + std::to_string(window) + "]";
  command += " move " + std::string(shift.x() < 0 ? "left " : "right ") +
             std::to_string(std::abs(shift.x())) + " px,";
  command += " move " + std::string(shift.y() < 0 ? "up " : "down ") +
             std::to_string(std::abs(shift.y())) + " px";
  const std::string answer = RunCommand(command);
  return !answer.empty() && answer.find("\"success\": false") == std::string::npos &&
         answer.find("\"success\":false") == std::string::npos;
}

}  // namespace brisklet
