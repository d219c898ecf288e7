// SPDX-License-Identifier: GPL-3.0-or-later
// A Wayland desktop of the test's own, with no person and no GPU: sway
// (headless, the pixman renderer) with XWayland, on a headless session
// (headless_session.h), and xdg-desktop-portal with its wlroots backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "headless_session.h"

namespace brisklet::test {

struct RigOptions {
  bool Portal = true;       // xdg-desktop-portal and its wlroots backend
  bool RefuseCast = false;  // the backend's chooser picks no monitor
};

// The layout the rig's one monitor has.
constexpr int kRigWidth = 1280;
constexpr int kRigHeight = 1024;

class WaylandRig : public HeadlessSession {
 public:
  // Null, with the reason in problem, if any part did not come up.
  static std::unique_ptr<WaylandRig> Start(const RigOptions& options, std::string& problem);
  ~WaylandRig() override;

  // Points this process at the rig: the session's folders and bus, and
  // DISPLAY (XWayland), WAYLAND_DISPLAY and sway's socket.
  void Enter() const override;

  // Runs swaymsg with args; false if it failed. Its output goes to output.
  bool Sway(const std::vector<std::string>& args, std::string* output = nullptr) const;

  // Ends the portal's backend, and with it the cast's streams: what the
  // user sees when the compositor stops sharing the screen.
  void EndPortalBackend();
  // (Re)starts the portal's backend, whose chooser then picks the monitor
  // or, with refuse, none.
  bool StartPortalBackend(bool refuse);
  // Stops or resumes xdg-desktop-portal, which then answers no call.
  void FreezePortal(bool frozen) { Freeze("portal", frozen); }

 private:
  WaylandRig() = default;
  bool StartSway(std::string& problem);
  std::vector<std::string> PortalEnvironment() const;

  std::string SwayRuntime, Display, WaylandDisplay, SwaySocket;
};

}  // namespace brisklet::test
