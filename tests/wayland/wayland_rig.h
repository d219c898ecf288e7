// SPDX-License-Identifier: GPL-3.0-or-later
// A Wayland desktop of the test's own, with no person and no GPU: sway
// (headless, the pixman renderer) with XWayland, PipeWire and WirePlumber,
// and xdg-desktop-portal with its wlroots backend, each on a private
// session bus and runtime folder. Every process it starts ends with it,
// also when the test dies.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace brisklet::test {

struct RigOptions {
  bool Portal = true;       // xdg-desktop-portal and its wlroots backend
  bool RefuseCast = false;  // the backend's chooser picks no monitor
};

// The layout the rig's one monitor has.
constexpr int kRigWidth = 1280;
constexpr int kRigHeight = 1024;

class WaylandRig {
 public:
  // Null, with the reason in problem, if any part did not come up.
  static std::unique_ptr<WaylandRig> Start(const RigOptions& options, std::string& problem);
  ~WaylandRig();
  WaylandRig(const WaylandRig&) = delete;
  WaylandRig& operator=(const WaylandRig&) = delete;

  // Points this process at the rig: DISPLAY (XWayland), WAYLAND_DISPLAY,
  // XDG_RUNTIME_DIR, the session bus, sway's socket, and a settings folder
  // of its own.
  void Enter() const;

  // Runs swaymsg with args; false if it failed. Its output goes to output.
  bool Sway(const std::vector<std::string>& args, std::string* output = nullptr) const;

  // Ends the portal's backend, and with it the cast's streams: what the
  // user sees when the compositor stops sharing the screen.
  void EndPortalBackend();
  // (Re)starts the portal's backend, whose chooser then picks the monitor
  // or, with refuse, none.
  bool StartPortalBackend(bool refuse);
  // Stops or resumes xdg-desktop-portal, which then answers no call.
  void FreezePortal(bool frozen);

  // The last lines the rig's programs wrote, for a failure message.
  std::string Logs() const;

  const std::string& Folder() const { return Dir; }

 private:
  WaylandRig() = default;
  struct Child {
    std::string Name;
    pid_t Pid = -1;
  };
  pid_t Spawn(const std::string& name, const std::vector<std::string>& args,
              const std::vector<std::string>& environment, bool asSwayUser, int keepFd = -1);
  void End(const std::string& name);
  bool WaitForName(const std::string& name, int seconds) const;
  std::vector<std::string> PortalEnvironment() const;

  std::string Dir, Runtime, SwayRuntime, Bus, Display, WaylandDisplay, SwaySocket;
  std::vector<Child> Children;
};

}  // namespace brisklet::test
