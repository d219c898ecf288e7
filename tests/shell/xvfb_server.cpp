// SPDX-License-Identifier: GPL-3.0-or-later
#include "xvfb_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace brisklet::test {

namespace {

// Runs a private X server for a test and, if wanted, a window manager on it. Start forks Xvfb,
// reads the display number it reports through a pipe and points this process's environment at that
// display. StartWindowManager relies on that environment, since openbox gets no display argument,
// and then polls the root window until a manager shows up. The object owns both child pids, with
// -1 meaning none, and its destructor ends them.
constexpr int kStartSeconds = 20;

// Runs argv in a child that dies with this process, so that a crashed test
// leaves no server behind.
pid_t Spawn(const std::vector<std::string>& args, int keepFd) {
  std::vector<char*> argv;  // made before the fork: the child only execs
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Only the standard streams and keepFd reach the program; a keepFd of -1 matches no descriptor,
  // so nothing else is kept.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keepFd) close(fd);
  }
  execvp(argv[0], argv.data());
  _exit(127);
}

// Resetting pid makes a second call harmless: StopChild returns at once for -1, so a number the
// system has since reused is never signalled.
void End(pid_t& pid) {
  StopChild(pid);
  pid = -1;
}

// True once a window manager has put up its check window on the root.
bool ManagerRunning(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool found = false;
  if (!xcb_connection_has_error(c)) {
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (atom) {
      xcb_get_property_reply_t* prop = xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      // The request asks for one 32-bit unit, so a window id that is set gives 4 bytes and a
      // missing property gives 0.
      found = prop && xcb_get_property_value_length(prop) == 4;
      std::free(prop);
      std::free(atom);
    }
  }
  xcb_disconnect(c);
  return found;
}

}  // namespace

XvfbOptions XvfbOptions::FromEnvironment() {
  XvfbOptions options;
  if (const char* depth = std::getenv("BRISKLET_TEST_DEPTH")) options.Depth = std::atoi(depth);
  if (const char* arguments = std::getenv("BRISKLET_TEST_XVFB_ARGS")) {
    std::istringstream words(arguments);
    for (std::string word; words >> word;) options.Arguments.push_back(word);
  }
  return options;
}

std::unique_ptr<XvfbServer> XvfbServer::Start(int width, int height, std::string& problem,
                                              const XvfbOptions& options) {
  int fds[2];
  if (pipe(fds) != 0) {
    problem = "pipe failed";
    return nullptr;
  }
  std::unique_ptr<XvfbServer> server(new XvfbServer());
  // For example, 800 by 600 at the default depth gives "800x600x24".
  const std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(options.Depth);
  std::vector<std::string> arguments = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                        "-screen",   "0",          screen,
                                        "-nolisten", "tcp",        "-noreset"};
  arguments.insert(arguments.end(), options.Arguments.begin(), options.Arguments.end());
  server->ServerPid = Spawn(arguments, fds[1]);
  // With this copy of the writing end open, a server that dies early would give no end of file,
  // and the read below would last its full 20 seconds.
  close(fds[1]);
  // Xvfb writes the display number it took, then a newline, once it accepts clients.
  const std::string number = ReadLineFrom(fds[0], kStartSeconds);
  close(fds[0]);
  if (number.empty()) {
    problem = "Xvfb did not start (is the xvfb package installed?)";
    return nullptr;
  }
  server->DisplayName = ":" + number;
  setenv("DISPLAY", server->DisplayName.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XAUTHORITY");
  return server;
}

bool XvfbServer::StartWindowManager(std::string& problem) {
  ManagerPid = Spawn({"openbox", "--sm-disable"}, -1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ManagerRunning(DisplayName)) return true;
    int status = 0;
    // A failed exec also lands here, as exit status 127. This waitpid has reaped the child, so the
    // pid is dropped before the destructor could signal it.
    if (waitpid(ManagerPid, &status, WNOHANG) == ManagerPid) {
      ManagerPid = -1;
      problem = "openbox did not start (is the openbox package installed?)";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  End(ManagerPid);
  problem = "openbox did not take over the screen";
  return false;
}

XvfbServer::~XvfbServer() {
  // The manager goes first, while the server it is a client of still runs.
  End(ManagerPid);
  End(ServerPid);
}

}  // namespace brisklet::test
