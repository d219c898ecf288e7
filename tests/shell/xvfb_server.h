// SPDX-License-Identifier: GPL-3.0-or-later
// An X server of the test's own: Xvfb on a display number it picks itself,
// optionally with the openbox window manager, ended with the test.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace brisklet::test {

// How the screen differs from a plain one.
struct XvfbOptions {
  int Depth = 24;                      // bits of colour a screen pixel
  std::vector<std::string> Arguments;  // more of Xvfb's options: "-extension", "MIT-SHM"

  // From BRISKLET_TEST_DEPTH (a number) and BRISKLET_TEST_XVFB_ARGS (options
  // separated by spaces), so that one test binary can run on several screens.
  static XvfbOptions FromEnvironment();
};

class XvfbServer {
 public:
  // Starts Xvfb with one screen of width by height pixels and points DISPLAY
  // at it. Null with the reason in problem if it did not come up.
  static std::unique_ptr<XvfbServer> Start(int width, int height, std::string& problem,
                                           const XvfbOptions& options = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts openbox on the display and waits until it manages the screen.
  // False if openbox is not installed or did not come up.
  bool StartWindowManager(std::string& problem);

  const std::string& Display() const { return DisplayName; }

 private:
  XvfbServer() = default;
  pid_t ServerPid = -1;
  pid_t ManagerPid = -1;
  std::string DisplayName;
};

}  // namespace brisklet::test
