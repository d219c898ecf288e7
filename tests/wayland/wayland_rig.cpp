// SPDX-License-Identifier: GPL-3.0-or-later
#include "wayland_rig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace brisklet::test {

namespace {

#ifndef BRISKLET_PORTAL_BACKEND
#define BRISKLET_PORTAL_BACKEND ""
#endif

// sway's configuration: the one headless output, XWayland at once, test
// windows floating, and a line in ready once XWayland lets root's X11
// clients in (sway runs as nobody).
std::string SwayConfig(const std::string& ready) {
  // The line is written to ready.new and then renamed within the same folder, so whoever waits for
  // ready never reads a half-written one. Its three words, parted by blanks, come in the order
  // StartSway reads them.
  return "output HEADLESS-1 mode " + std::to_string(kRigWidth) + "x" + std::to_string(kRigHeight) +
         " position 0 0\n"
         "xwayland force\n"
         "default_border none\n"
         "default_floating_border none\n"
         "focus_on_window_activation none\n"
         "for_window [shell=\"xwayland\"] floating enable\n"
         "for_window [app_id=\"brisklet-pattern\"] floating enable, move absolute "
         "position 300 200\n"
         "exec sh -c 'xhost +si:localuser:root >/dev/null && echo \"$WAYLAND_DISPLAY "
         "$DISPLAY $SWAYSOCK\" >" +
         ready + ".new && mv " + ready + ".new " + ready + "'\n";
}

}  // namespace

// Returns true only once sway's own exec line has written ready, so Display, WaylandDisplay and
// SwaySocket are known before anything that uses them starts.
bool WaylandRig::StartSway(std::string& problem) {
  // sway's runtime folder is its user's; everything else runs as root, with
  // the session's runtime folder, and finds sway's sockets by their paths.
  SwayRuntime = Folder() + "/sway-run";
  chmod(Folder().c_str(), 0755);  // sway's user reads its configuration here
  // Only root may give a folder away, so the owner changes just when the tests run as root;
  // otherwise the folder already belongs to the user who made it.
  if (mkdir(SwayRuntime.c_str(), 0700) != 0 ||
      (getuid() == 0 && chown(SwayRuntime.c_str(), kNobodyUser, kNobodyGroup) != 0)) {
    problem = "cannot make sway's runtime folder";
    return false;
  }
  const std::string ready = SwayRuntime + "/ready";
  const std::string config = Folder() + "/sway.conf";
  WriteFile(config, SwayConfig(ready));
  Spawn("sway", {"sway", "-c", config},
        Environment({"XDG_RUNTIME_DIR=" + SwayRuntime, "HOME=" + Folder(), "WLR_BACKENDS=headless",
                     "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                     "DISPLAY=", "WAYLAND_DISPLAY="}),
        true);
  if (!WaitForPath(ready, kDesktopStartSeconds)) {
    problem =
        "sway with XWayland did not start (are the sway and xwayland packages installed?)" + Logs();
    return false;
  }
  // From "wayland-1 :0 /run/s.sock" the display becomes SwayRuntime + "/wayland-1". Wayland
  // clients take an absolute path as it is, where a bare name would be looked up in their own
  // XDG_RUNTIME_DIR, which is not sway's.
  std::istringstream said(ReadFile(ready));
  said >> WaylandDisplay >> Display >> SwaySocket;
  WaylandDisplay = SwayRuntime + "/" + WaylandDisplay;
  // A missing word shifts the later ones to the left and leaves SwaySocket empty, so this also
  // catches a missing Wayland display.
  if (Display.empty() || SwaySocket.empty()) {
    problem = "sway did not say where XWayland is: " + ReadFile(ready);
    return false;
  }
  return true;
}

// Each step needs the ones before it, and the first that fails leaves its reason in problem. A
// null return destroys rig, whose destructor ends what had already started.
std::unique_ptr<WaylandRig> WaylandRig::Start(const RigOptions& options, std::string& problem) {
  std::unique_ptr<WaylandRig> rig(new WaylandRig());
  if (!rig->MakeFolder("brisklet-wayland-", problem)) return nullptr;
  if (options.Portal) {
    rig->AddBusService("org.freedesktop.impl.portal.PermissionStore",
                       "/usr/libexec/xdg-permission-store");
  }
  if (!rig->StartBus(problem) || !rig->StartMedia({}, problem) || !rig->StartSway(problem)) {
    return nullptr;
  }
  if (!options.Portal) return rig;

  const std::string backend = BRISKLET_PORTAL_BACKEND;
  if (backend.empty() || access(backend.c_str(), X_OK) != 0) {
    problem = "the wlroots portal backend for a machine without a GPU is not built (" + backend +
              "): the test wayland.BuildPortalBackend builds it";
    return nullptr;
  }
  // Waits for the backend's bus name, so that the portal started next finds it there.
  if (!rig->StartPortalBackend(options.RefuseCast)) {
    problem = "xdg-desktop-portal-wlr did not start" + rig->Logs();
    return nullptr;
  }
  if (!rig->StartPortal(rig->PortalEnvironment(), problem)) return nullptr;
  return rig;
}

WaylandRig::~WaylandRig() {
  // The portal before what it uses, and sway before XWayland, which sway
  // would start again.
  End({"portal", "portal-wlr", "wireplumber", "pipewire", "sway"});
}

// XAUTHORITY goes because root's clients are let in by the xhost rule in sway's configuration, not
// by a cookie.
void WaylandRig::Enter() const {
  HeadlessSession::Enter();
  setenv("DISPLAY", Display.c_str(), 1);
  setenv("WAYLAND_DISPLAY", WaylandDisplay.c_str(), 1);
  setenv("SWAYSOCK", SwaySocket.c_str(), 1);
  unsetenv("XAUTHORITY");
}

// The single quotes carry blanks and brackets through the shell unchanged, so no argument may hold
// a single quote itself. output is filled on failure too.
bool WaylandRig::Sway(const std::vector<std::string>& args, std::string* output) const {
  std::string command = "SWAYSOCK='" + SwaySocket + "' swaymsg";
  for (const std::string& a : args) command += " '" + a + "'";
  std::string said;
  const bool done = RunCommand(command, said);
  if (output) *output = said;
  return done;
}

void WaylandRig::EndPortalBackend() { End("portal-wlr"); }

// Holds the displays StartSway found, so it is of use only after that.
std::vector<std::string> WaylandRig::PortalEnvironment() const {
  return SessionEnvironment({"WAYLAND_DISPLAY=" + WaylandDisplay, "DISPLAY=" + Display,
                             "XDG_CURRENT_DESKTOP=sway", "XDPW_PERSIST_MODE=permanent"});
}

bool WaylandRig::StartPortalBackend(bool refuse) {
  End("portal-wlr");
  const std::string config = Folder() + "/portal-wlr.conf";
  // To refuse, the chooser command is true, which prints no monitor's name and so picks none;
  // chooser_type=none takes output_name without asking.
  WriteFile(config,
            std::string("[screencast]\noutput_name=HEADLESS-1\nmax_fps=60\n") +
                (refuse ? "chooser_type=simple\nchooser_cmd=true\n" : "chooser_type=none\n"));
  Spawn("portal-wlr", {BRISKLET_PORTAL_BACKEND, "-c", config}, PortalEnvironment());
  return WaitForName("org.freedesktop.impl.portal.desktop.wlr", kDesktopStartSeconds);
}

}  // namespace brisklet::test
