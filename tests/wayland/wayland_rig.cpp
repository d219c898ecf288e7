// SPDX-License-Identifier: GPL-3.0-or-later
#include "wayland_rig.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

extern char** environ;

namespace brisklet::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartSeconds = 20;
// sway refuses to run as root: under root it runs as nobody, and lets
// root's X11 clients in.
constexpr uid_t kSwayUser = 65534;
constexpr gid_t kSwayGroup = 65534;

#ifndef BRISKLET_PORTAL_BACKEND
#define BRISKLET_PORTAL_BACKEND ""
#endif

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The current environment with the given "NAME=value" entries put in.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& c : changes) {
      if (entry.compare(0, c.find('=') + 1, c, 0, c.find('=') + 1) == 0) replaced = true;
    }
    if (!replaced) result.push_back(entry);
  }
  result.insert(result.end(), changes.begin(), changes.end());
  return result;
}

// The processes whose parent is this one.
std::vector<pid_t> OwnChildren() {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = ReadFile("/proc/" + std::string(entry->d_name) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == self) {
      found.push_back(pid);
    }
  }
  closedir(proc);
  return found;
}

void Stop(pid_t pid) {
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

}  // namespace

pid_t WaylandRig::Spawn(const std::string& name, const std::vector<std::string>& args,
                        const std::vector<std::string>& environment, bool asSwayUser, int keepFd) {
  std::vector<char*> argv, envp;  // made before the fork: the child only execs
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // Opened here: the child may run as a user who cannot make files here.
  const int out = open((Dir + "/" + name + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    if (out >= 0) close(out);
    if (pid > 0) Children.push_back({name, pid});
    return pid;
  }
  if (asSwayUser && getuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kSwayGroup, kSwayGroup, kSwayGroup) != 0 ||
        setresuid(kSwayUser, kSwayUser, kSwayUser) != 0) {
      _exit(126);
    }
  }
  // After the change of user, which clears it: the child dies with the test.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(125);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing >= 0) dup2(nothing, STDIN_FILENO);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keepFd) close(fd);
  }
  execvpe(argv[0], argv.data(), envp.data());
  _exit(127);
}

void WaylandRig::End(const std::string& name) {
  for (Child& c : Children) {
    if (c.Name == name && c.Pid > 0) {
      Stop(c.Pid);
      c.Pid = -1;
    }
  }
}

bool WaylandRig::WaitForName(const std::string& name, int seconds) const {
  const std::string command = "dbus-send --bus='" + Bus +
                              "' --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                              "org.freedesktop.DBus.NameHasOwner string:" +
                              name + " 2>/dev/null";
  return WaitFor(
      [&] {
        FILE* answer = popen(command.c_str(), "r");
        if (!answer) return false;
        char line[256];
        bool owned = false;
        while (std::fgets(line, sizeof line, answer)) owned |= std::strstr(line, "true") != nullptr;
        pclose(answer);
        return owned;
      },
      seconds);
}

namespace {

// The folders of rigs whose test was killed before it could remove them.
void RemoveAbandonedFolders() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("brisklet-wayland-", 0) != 0) continue;
    const pid_t owner = static_cast<pid_t>(std::atoi(ReadFile(entry.path() / "owner").c_str()));
    if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

}  // namespace

std::unique_ptr<WaylandRig> WaylandRig::Start(const RigOptions& options, std::string& problem) {
  RemoveAbandonedFolders();
  // Processes that lose their parent inside the rig (XWayland when sway
  // ends, programs the bus starts) come to this one, to be ended too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::unique_ptr<WaylandRig> rig(new WaylandRig());
  char dir[] = "/tmp/brisklet-wayland-XXXXXX";
  if (!mkdtemp(dir)) {
    problem = "cannot make a folder for the Wayland desktop";
    return nullptr;
  }
  rig->Dir = dir;
  WriteFile(rig->Dir + "/owner", std::to_string(getpid()));
  rig->Runtime = rig->Dir + "/run";
  rig->SwayRuntime = rig->Dir + "/sway-run";
  chmod(dir, 0755);  // sway's user reads its configuration here
  // sway's runtime folder is its user's; everything else runs as root, with
  // a runtime folder of its own, and finds sway's sockets by their paths.
  if (mkdir(rig->Runtime.c_str(), 0700) != 0 || mkdir(rig->SwayRuntime.c_str(), 0700) != 0 ||
      (getuid() == 0 && chown(rig->SwayRuntime.c_str(), kSwayUser, kSwayGroup) != 0)) {
    problem = "cannot make the runtime folders";
    return nullptr;
  }
  mkdir((rig->Dir + "/services").c_str(), 0755);
  mkdir((rig->Dir + "/config").c_str(), 0700);

  // A session bus that starts nothing but the portal's permission store.
  const std::string busConfig = rig->Dir + "/bus.conf";
  WriteFile(busConfig,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
            "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
            "busconfig.dtd\">\n<busconfig><type>session</type><listen>unix:path=" +
                rig->Runtime + "/bus</listen><servicedir>" + rig->Dir +
                "/services</servicedir><auth>EXTERNAL</auth><policy "
                "context=\"default\"><allow send_destination=\"*\" "
                "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
                "own=\"*\"/></policy></busconfig>\n");
  if (options.Portal) {
    WriteFile(rig->Dir + "/services/org.freedesktop.impl.portal.PermissionStore.service",
              "[D-BUS Service]\nName=org.freedesktop.impl.portal.PermissionStore\n"
              "Exec=/usr/libexec/xdg-permission-store\n");
  }
  int fds[2];
  if (pipe(fds) != 0) {
    problem = "pipe failed";
    return nullptr;
  }
  rig->Spawn("dbus-daemon",
             {"dbus-daemon", "--nofork", "--config-file=" + busConfig,
              "--print-address=" + std::to_string(fds[1])},
             Environment({}), false, fds[1]);
  close(fds[1]);
  std::string address;
  pollfd wait{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + std::chrono::seconds(kStartSeconds);
  while (address.find('\n') == std::string::npos && Clock::now() < deadline) {
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    address.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (address.find('\n') == std::string::npos) {
    problem = "dbus-daemon did not start (is the dbus package installed?)" + rig->Logs();
    return nullptr;
  }
  rig->Bus = address.substr(0, address.find('\n'));

  const std::vector<std::string> base = {"XDG_RUNTIME_DIR=" + rig->Runtime,
                                         "DBUS_SESSION_BUS_ADDRESS=" + rig->Bus, "HOME=" + rig->Dir,
                                         "XDG_CONFIG_HOME=" + rig->Dir + "/config"};
  rig->Spawn("pipewire", {"pipewire"}, Environment(base), false);
  if (!WaitFor([&] { return access((rig->Runtime + "/pipewire-0").c_str(), F_OK) == 0; },
               kStartSeconds)) {
    problem = "pipewire did not start (is the pipewire package installed?)" + rig->Logs();
    return nullptr;
  }
  rig->Spawn("wireplumber", {"wireplumber"}, Environment(base), false);

  const std::string ready = rig->SwayRuntime + "/ready";
  const std::string swayConfig = rig->Dir + "/sway.conf";
  WriteFile(swayConfig,
            "output HEADLESS-1 mode " + std::to_string(kRigWidth) + "x" +
                std::to_string(kRigHeight) +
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
                ready + ".new && mv " + ready + ".new " + ready + "'\n");
  rig->Spawn("sway", {"sway", "-c", swayConfig},
             Environment({"XDG_RUNTIME_DIR=" + rig->SwayRuntime, "HOME=" + rig->Dir,
                          "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                          "WLR_RENDERER=pixman", "DISPLAY=", "WAYLAND_DISPLAY="}),
             true);
  if (!WaitFor([&] { return access(ready.c_str(), F_OK) == 0; }, kStartSeconds)) {
    problem =
        "sway with XWayland did not start (are the sway and xwayland packages "
        "installed?)" +
        rig->Logs();
    return nullptr;
  }
  std::istringstream said(ReadFile(ready));
  said >> rig->WaylandDisplay >> rig->Display >> rig->SwaySocket;
  rig->WaylandDisplay = rig->SwayRuntime + "/" + rig->WaylandDisplay;
  if (rig->Display.empty() || rig->SwaySocket.empty()) {
    problem = "sway did not say where XWayland is: " + ReadFile(ready);
    return nullptr;
  }
  if (!options.Portal) return rig;

  const std::string backend = BRISKLET_PORTAL_BACKEND;
  if (backend.empty() || access(backend.c_str(), X_OK) != 0) {
    problem = "the wlroots portal backend for a machine without a GPU is not built (" + backend +
              "): the test wayland.BuildPortalBackend builds it";
    return nullptr;
  }
  if (!rig->StartPortalBackend(options.RefuseCast)) {
    problem = "xdg-desktop-portal-wlr did not start" + rig->Logs();
    return nullptr;
  }
  rig->Spawn("portal", {"/usr/libexec/xdg-desktop-portal"}, rig->PortalEnvironment(), false);
  if (!rig->WaitForName("org.freedesktop.portal.Desktop", kStartSeconds)) {
    problem =
        "xdg-desktop-portal did not start (is the xdg-desktop-portal package "
        "installed?)" +
        rig->Logs();
    return nullptr;
  }
  return rig;
}

WaylandRig::~WaylandRig() {
  // The portal before what it uses, and sway before XWayland, which sway
  // would start again.
  for (const char* name : {"portal", "portal-wlr", "wireplumber", "pipewire", "sway"}) End(name);
  // XWayland, the permission store and whatever else the rig's programs
  // left behind came to this process when their parents ended.
  for (int round = 0; round < 3; ++round) {
    for (pid_t pid : OwnChildren()) {
      bool ours = true;
      for (const Child& c : Children) ours &= c.Pid != pid || c.Name != "dbus-daemon";
      if (ours) Stop(pid);
    }
  }
  End("dbus-daemon");
  if (!Dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }
}

void WaylandRig::Enter() const {
  setenv("DISPLAY", Display.c_str(), 1);
  setenv("WAYLAND_DISPLAY", WaylandDisplay.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", Bus.c_str(), 1);
  setenv("SWAYSOCK", SwaySocket.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
  unsetenv("XAUTHORITY");
}

bool WaylandRig::Sway(const std::vector<std::string>& args, std::string* output) const {
  std::string command = "SWAYSOCK='" + SwaySocket + "' swaymsg";
  for (const std::string& a : args) command += " '" + a + "'";
  FILE* answer = popen((command + " 2>&1").c_str(), "r");
  if (!answer) return false;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, answer)) > 0) text.append(buffer, n);
  const int status = pclose(answer);
  if (output) *output = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WaylandRig::EndPortalBackend() { End("portal-wlr"); }

std::vector<std::string> WaylandRig::PortalEnvironment() const {
  return Environment({"XDG_RUNTIME_DIR=" + Runtime, "DBUS_SESSION_BUS_ADDRESS=" + Bus,
                      "HOME=" + Dir, "XDG_CONFIG_HOME=" + Dir + "/config",
                      "WAYLAND_DISPLAY=" + WaylandDisplay, "DISPLAY=" + Display,
                      "XDG_CURRENT_DESKTOP=sway", "XDPW_PERSIST_MODE=permanent"});
}

bool WaylandRig::StartPortalBackend(bool refuse) {
  End("portal-wlr");
  const std::string config = Dir + "/portal-wlr.conf";
  WriteFile(config,
            std::string("[screencast]\noutput_name=HEADLESS-1\nmax_fps=60\n") +
                (refuse ? "chooser_type=simple\nchooser_cmd=true\n" : "chooser_type=none\n"));
  Spawn("portal-wlr", {BRISKLET_PORTAL_BACKEND, "-c", config}, PortalEnvironment(), false);
  return WaitForName("org.freedesktop.impl.portal.desktop.wlr", kStartSeconds);
}

void WaylandRig::FreezePortal(bool frozen) {
  for (const Child& c : Children) {
    if (c.Name == "portal" && c.Pid > 0) kill(c.Pid, frozen ? SIGSTOP : SIGCONT);
  }
}

std::string WaylandRig::Logs() const {
  std::string text;
  for (const Child& c : Children) {
    std::string log = ReadFile(Dir + "/" + c.Name + ".log");
    if (log.size() > 1500) log = "..." + log.substr(log.size() - 1500);
    if (!log.empty()) text += "\n--- " + c.Name + ":\n" + log;
  }
  return text;
}

}  // namespace brisklet::test
