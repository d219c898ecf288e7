// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnome_rig.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>
#include <QObject>
#include <QVariantMap>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "capture/pipewire_cast.h"

extern char** environ;

namespace brisklet::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartSeconds = 20;
constexpr char kFolderPrefix[] = "brisklet-gnome-";
constexpr uint32_t kLeftButton = 0x110;  // BTN_LEFT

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

// The current environment with the given "NAME=value" entries put in, and
// those given as "NAME" taken out.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& c : changes) replaced |= c.substr(0, c.find('=')) == name;
    if (!replaced) result.push_back(entry);
  }
  for (const std::string& c : changes) {
    if (c.find('=') != std::string::npos) result.push_back(c);
  }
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

// The folders of rigs whose test was killed before it could remove them.
void RemoveAbandonedFolders() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kFolderPrefix, 0) != 0) continue;
    const pid_t owner = static_cast<pid_t>(std::atoi(ReadFile(entry.path() / "owner").c_str()));
    if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

std::string BusConfig(const std::string& socket, const std::string& services) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:path=" +
         socket + "</listen><servicedir>" + services +
         "</servicedir><auth>EXTERNAL</auth><policy context=\"default\">"
         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
         "<allow own=\"*\"/></policy></busconfig>\n";
}

// The programs the session bus starts when asked for them.
void WriteService(const std::string& services, const std::string& name,
                  const std::string& program) {
  WriteFile(services + "/" + name + ".service",
            "[D-BUS Service]\nName=" + name + "\nExec=" + program + "\n");
}

}  // namespace

pid_t GnomeRig::Spawn(const std::string& name, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, int keepFd) {
  std::vector<char*> argv, envp;  // made before the fork: the child only execs
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int out = open((Dir + "/" + name + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    if (out >= 0) close(out);
    if (pid > 0) Children.push_back({name, pid});
    return pid;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // the child dies with the test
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

void GnomeRig::End(const std::string& name) {
  for (Child& c : Children) {
    if (c.Name == name && c.Pid > 0) {
      Stop(c.Pid);
      c.Pid = -1;
    }
  }
}

bool GnomeRig::WaitForName(const std::string& name, int seconds) const {
  const std::string command = "dbus-send --bus='" + BusAddress +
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

std::vector<std::string> GnomeRig::SessionEnvironment() const {
  return Environment({"XDG_RUNTIME_DIR=" + Runtime, "DBUS_SESSION_BUS_ADDRESS=" + BusAddress,
                      "HOME=" + Dir, "XDG_CONFIG_HOME=" + Dir + "/config",
                      "XDG_CURRENT_DESKTOP=GNOME", "XDG_SESSION_TYPE=wayland",
                      // Settings of the rig's own, never the machine's dconf.
                      "GSETTINGS_BACKEND=keyfile",
                      // Nothing of another desktop this process may run on.
                      "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SWAYSOCK", "WAYLAND_SOCKET"});
}

std::unique_ptr<GnomeRig> GnomeRig::Start(const GnomeRigOptions& options, std::string& problem) {
  RemoveAbandonedFolders();
  // Processes that lose their parent inside the rig (XWayland, the session
  // command, programs the bus starts) come to this one, to be ended too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::unique_ptr<GnomeRig> rig(new GnomeRig());
  char dir[] = "/tmp/brisklet-gnome-XXXXXX";
  if (!mkdtemp(dir)) {
    problem = "cannot make a folder for the GNOME desktop";
    return nullptr;
  }
  rig->Dir = dir;
  rig->Options = options;
  WriteFile(rig->Dir + "/owner", std::to_string(getpid()));
  rig->Runtime = rig->Dir + "/run";
  const std::string services = rig->Dir + "/services";
  if (mkdir(rig->Runtime.c_str(), 0700) != 0 || mkdir(services.c_str(), 0755) != 0 ||
      mkdir((rig->Dir + "/config").c_str(), 0700) != 0) {
    problem = "cannot make the runtime folders";
    return nullptr;
  }
  // Monitors in logical pixels at any scale (as GNOME offers for scaled
  // monitors), so that XWayland's coordinates are the layout's.
  std::filesystem::create_directories(rig->Dir + "/config/glib-2.0/settings");
  WriteFile(rig->Dir + "/config/glib-2.0/settings/keyfile",
            "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n");
  WriteService(services, "org.freedesktop.impl.portal.PermissionStore",
               "/usr/libexec/xdg-permission-store");
  const std::string busConfig = rig->Dir + "/bus.conf";
  WriteFile(busConfig, BusConfig(rig->Runtime + "/bus", services));
  int fds[2];
  if (pipe(fds) != 0) {
    problem = "pipe failed";
    return nullptr;
  }
  rig->Spawn("dbus-daemon",
             {"dbus-daemon", "--nofork", "--config-file=" + busConfig,
              "--print-address=" + std::to_string(fds[1])},
             Environment({}), fds[1]);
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
  rig->BusAddress = address.substr(0, address.find('\n'));

  rig->Spawn("pipewire", {"pipewire"}, rig->SessionEnvironment());
  if (!WaitFor([&] { return access((rig->Runtime + "/pipewire-0").c_str(), F_OK) == 0; },
               kStartSeconds)) {
    problem = "pipewire did not start (is the pipewire package installed?)" + rig->Logs();
    return nullptr;
  }
  rig->Spawn("wireplumber", {"wireplumber"}, rig->SessionEnvironment());

  // mutter runs the command once XWayland is up, with the session's
  // DISPLAY and XAUTHORITY set; it says them and stays, since mutter ends
  // with its command.
  const std::string ready = rig->Dir + "/ready";
  const std::string monitor = std::to_string(options.Width) + "x" + std::to_string(options.Height);
  rig->Spawn("mutter",
             {"mutter", "--headless", "--wayland", "--wayland-display=wayland-brisklet",
              "--virtual-monitor", monitor, "--", "sh", "-c",
              "echo \"$DISPLAY $XAUTHORITY\" >" + ready + ".new && mv " + ready + ".new " + ready +
                  " && exec sleep 2147483647"},
             rig->SessionEnvironment());
  if (!WaitFor([&] { return access(ready.c_str(), F_OK) == 0; }, kStartSeconds)) {
    problem =
        "mutter with XWayland did not start (are the mutter and xwayland packages "
        "installed?)" +
        rig->Logs();
    return nullptr;
  }
  std::istringstream said(ReadFile(ready));
  said >> rig->Display >> rig->XAuthority;
  rig->WaylandDisplay = rig->Runtime + "/wayland-brisklet";
  if (rig->Display.empty() || rig->XAuthority.empty()) {
    problem = "mutter did not say where XWayland is: " + ReadFile(ready);
    return nullptr;
  }
  if (options.Scale != 1 && !rig->SetScale(options.Scale, problem)) return nullptr;

  std::vector<std::string> portal = rig->SessionEnvironment();
  for (const std::string& e :
       {"WAYLAND_DISPLAY=" + rig->WaylandDisplay, "DISPLAY=" + rig->Display,
        "XAUTHORITY=" + rig->XAuthority, std::string("GDK_BACKEND=wayland")}) {
    portal.push_back(e);
  }
  rig->PortalEnvironment = portal;
  // Started here rather than by the bus, so that it has the session's
  // displays, and can be ended as the user ends sharing.
  if (!rig->StartPortalBackend()) {
    problem =
        "xdg-desktop-portal-gnome did not start (is the xdg-desktop-portal-gnome package "
        "installed?)" +
        rig->Logs();
    return nullptr;
  }
  rig->Spawn("portal", {"/usr/libexec/xdg-desktop-portal"}, portal);
  if (!rig->WaitForName("org.freedesktop.portal.Desktop", kStartSeconds)) {
    problem = "xdg-desktop-portal did not start (is the xdg-desktop-portal package installed?)" +
              rig->Logs();
    return nullptr;
  }
  return rig;
}

namespace {

// Runs a command; gives what it wrote, and whether it succeeded.
bool Run(const std::string& command, std::string& output) {
  output.clear();
  FILE* answer = popen((command + " 2>&1").c_str(), "r");
  if (!answer) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, answer)) > 0) output.append(buffer, n);
  const int status = pclose(answer);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool GnomeRig::SetScale(double scale, std::string& problem) {
  // mutter's display configuration: its serial, the one monitor's current
  // mode and the scales that mode allows, then the layout at that scale.
  const std::string call = "gdbus call --address '" + BusAddress +
                           "' --dest org.gnome.Mutter.DisplayConfig "
                           "--object-path /org/gnome/Mutter/DisplayConfig "
                           "--method org.gnome.Mutter.DisplayConfig.";
  std::string state;
  if (!Run(call + "GetCurrentState", state)) {
    problem = "mutter's GetCurrentState failed: " + state;
    return false;
  }
  unsigned serial = 0;
  const size_t mode = state.find("[('");
  const size_t scales = mode == std::string::npos ? mode : state.find('[', mode + 3);
  if (std::sscanf(state.c_str(), "(uint32 %u", &serial) != 1 || mode == std::string::npos ||
      scales == std::string::npos) {
    problem = "cannot read mutter's display state: " + state;
    return false;
  }
  const std::string modeId = state.substr(mode + 3, state.find('\'', mode + 3) - mode - 3);
  double nearest = 1;
  std::istringstream offered(state.substr(scales + 1, state.find(']', scales) - scales - 1));
  for (std::string item; std::getline(offered, item, ',');) {
    const double s = std::atof(item.c_str());
    if (std::abs(s - scale) < std::abs(nearest - scale)) nearest = s;
  }
  char layout[512];
  std::snprintf(layout, sizeof layout,
                "\"[(0, 0, %.17g, 0, true, [('Meta-0', '%s', @a{sv} {})])]\"", nearest,
                modeId.c_str());
  std::string said;
  if (!Run(call + "ApplyMonitorsConfig " + std::to_string(serial) + " 1 " + layout + " '@a{sv} {}'",
           said)) {
    problem = "mutter did not take the scale " + std::to_string(nearest) + ": " + said;
    return false;
  }
  MonitorScale = nearest;
  return true;
}

GnomeRig::~GnomeRig() {
  // The portal before what it uses, mutter before XWayland.
  for (const char* name : {"portal", "portal-gnome", "wireplumber", "pipewire", "mutter"})
    End(name);
  // XWayland, the portal's backend and whatever else the rig's programs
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

void GnomeRig::Enter() const {
  setenv("DISPLAY", Display.c_str(), 1);
  setenv("XAUTHORITY", XAuthority.c_str(), 1);
  setenv("WAYLAND_DISPLAY", WaylandDisplay.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", BusAddress.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  unsetenv("SWAYSOCK");
}

void GnomeRig::EndPortalBackend() { End("portal-gnome"); }

bool GnomeRig::StartPortalBackend() {
  End("portal-gnome");
  Spawn("portal-gnome", {"/usr/libexec/xdg-desktop-portal-gnome"}, PortalEnvironment);
  return WaitForName("org.freedesktop.impl.portal.desktop.gnome", kStartSeconds);
}

namespace {

// The rig's bus, as this process reaches it after Enter(): Qt's own
// session connection, which lives as long as the application (mutter ends a
// remote-desktop session when the connection that made it goes).
QDBusConnection InputBus() { return QDBusConnection::sessionBus(); }

}  // namespace

// Takes the node of the PipeWire stream that mutter made for a cast.
class NodeListener : public QObject {
  Q_OBJECT

 public:
  uint32_t Node = 0;

 public slots:
  void Added(uint node) { Node = node; }
};

namespace {

constexpr char kRemoteDesktop[] = "org.gnome.Mutter.RemoteDesktop";
constexpr char kScreenCast[] = "org.gnome.Mutter.ScreenCast";

// One call to mutter, as a plain message (a QDBusInterface would read and
// keep mutter's interfaces for the life of the process). The answer's
// first value, or the error in problem.
std::optional<QVariant> CallMutter(const char* service, const QString& path,
                                   const QString& interface, const QString& method,
                                   const QList<QVariant>& args, std::string& problem) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(args);
  const QDBusMessage answer = InputBus().call(call);
  if (answer.type() == QDBusMessage::ErrorMessage) {
    problem = "mutter's " + interface.toStdString() + "." + method.toStdString() +
              " failed: " + answer.errorMessage().toStdString();
    return std::nullopt;
  }
  return answer.arguments().value(0);
}

// The object path a call to mutter gave, or an empty one.
QString PathFrom(const std::optional<QVariant>& answer) {
  return answer ? qdbus_cast<QDBusObjectPath>(*answer).path() : QString();
}

}  // namespace

bool GnomeRig::StartRemoteDesktop(std::string& problem) {
  if (!RemoteStream.empty()) return true;
  const QString session = PathFrom(CallMutter(kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop",
                                              kRemoteDesktop, "CreateSession", {}, problem));
  if (session.isEmpty()) return false;
  const QString sessionInterface = QString(kRemoteDesktop) + ".Session";
  const std::optional<QVariant> id =
      CallMutter(kRemoteDesktop, session, "org.freedesktop.DBus.Properties", "Get",
                 {sessionInterface, QStringLiteral("SessionId")}, problem);
  if (!id) return false;
  // The pointer moves in the coordinates of a stream of the same session.
  const QVariantMap linked{{"remote-desktop-session-id", qdbus_cast<QDBusVariant>(*id).variant()}};
  const QString cast = PathFrom(CallMutter(kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast,
                                           "CreateSession", {linked}, problem));
  if (cast.isEmpty()) return false;
  const QString stream = PathFrom(CallMutter(kScreenCast, cast, QString(kScreenCast) + ".Session",
                                             "RecordMonitor", {QString(), QVariantMap{}}, problem));
  if (stream.isEmpty()) return false;
  QDBusConnection bus = InputBus();
  NodeListener listener;
  const QString streamInterface = QString(kScreenCast) + ".Stream";
  bus.connect(kScreenCast, stream, streamInterface, "PipeWireStreamAdded", &listener,
              SLOT(Added(uint)));
  const bool started =
      CallMutter(kRemoteDesktop, session, sessionInterface, "Start", {}, problem).has_value();
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (started && listener.Node == 0 && Clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  bus.disconnect(kScreenCast, stream, streamInterface, "PipeWireStreamAdded", &listener,
                 SLOT(Added(uint)));
  if (!started) return false;
  RemoteSession = session.toStdString();
  RemoteStream = stream.toStdString();
  RemoteNode = listener.Node;
  // Input sent at once could come before mutter has made its virtual devices.
  const auto settled = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < settled) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return true;
}

namespace {

bool Notify(const std::string& session, const QString& method, const QList<QVariant>& args,
            std::string& problem) {
  return CallMutter(kRemoteDesktop, QString::fromStdString(session),
                    QString(kRemoteDesktop) + ".Session", method, args, problem)
      .has_value();
}

}  // namespace

bool GnomeRig::Click(QPoint point, std::string& problem) {
  if (!StartRemoteDesktop(problem)) return false;
  const QString stream = QString::fromStdString(RemoteStream);
  return Notify(RemoteSession, "NotifyPointerMotionAbsolute",
                {stream, double(point.x()), double(point.y())}, problem) &&
         Notify(RemoteSession, "NotifyPointerButton", {int(kLeftButton), true}, problem) &&
         Notify(RemoteSession, "NotifyPointerButton", {int(kLeftButton), false}, problem);
}

namespace {

void KeepFrame(const CastFrame& frame, void* context) {
  QImage picture(frame.Width, frame.Height, QImage::Format_RGB32);
  for (int y = 0; y < frame.Height; ++y) {
    const uint8_t* from = frame.Pixels + static_cast<size_t>(y) * frame.Stride;
    auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < frame.Width; ++x, from += 4) {
      to[x] = qRgb(from[frame.Red], from[frame.Green], from[frame.Blue]);
    }
  }
  *static_cast<QImage*>(context) = picture;
}

}  // namespace

bool GnomeRig::GrabScreen(QImage& picture, std::string& problem) {
  if (!StartRemoteDesktop(problem)) return false;
  if (RemoteNode == 0) {
    problem = "mutter gave its cast no PipeWire stream";
    return false;
  }
  const std::string socketPath = Runtime + "/pipewire-0";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    problem = "cannot connect to " + socketPath;
    return false;
  }
  Result<std::unique_ptr<PipeWireCast>> opened = PipeWireCast::Open(fd, {RemoteNode});
  if (!opened) {
    problem = opened.Error();
    return false;
  }
  const PipeWireCast& cast = **opened;
  picture = QImage();
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!cast.ReadNewest(0, KeepFrame, &picture) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (picture.isNull()) {
    problem = "no picture of the monitor came";
    return false;
  }
  return true;
}

bool GnomeRig::SaveScreen(const std::string& path, std::string& problem) {
  QImage picture;
  if (!GrabScreen(picture, problem)) return false;
  if (!picture.save(QString::fromStdString(path))) {
    problem = "cannot write " + path;
    return false;
  }
  return true;
}

std::string GnomeRig::Logs() const {
  std::string text;
  for (const Child& c : Children) {
    std::string log = ReadFile(Dir + "/" + c.Name + ".log");
    if (log.size() > 1500) log = "..." + log.substr(log.size() - 1500);
    if (!log.empty()) text += "\n--- " + c.Name + ":\n" + log;
  }
  return text;
}

namespace {

// Where the parts of the chooser lie from the monitor's centre, in logical
// pixels: GNOME centres the dialog on the monitor (measured on a picture of
// xdg-desktop-portal-gnome 43's dialog).
constexpr QPoint kChooserTitle(100, -128);  // the title bar, beside the title
constexpr QPoint kChooserShare(213, -128);
constexpr QPoint kChooserCancel(-211, -128);
constexpr QPoint kChooserFirstMonitor(-170, 25);
constexpr int kShareAfterMs = 300;  // the monitor picked, Share is pressed this much later
constexpr int kAnswerEvery = 6;     // looks at a dialog still up before it is answered again

// The dialog's title bar, where the desktop behind it is dark blue.
bool TitleBarGrey(QRgb c) {
  return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200 && std::abs(qRed(c) - qBlue(c)) < 24;
}

}  // namespace

ChooserAnswerer::ChooserAnswerer(GnomeRig& rig, bool share) : Rig(rig), Share(share) {
  QObject::connect(&Look, &QTimer::timeout, [this] { LookAndAnswer(); });
  Look.start(kLookMs);
}

void ChooserAnswerer::LookAndAnswer() {
  QImage screen;
  if (!Rig.GrabScreen(screen, Problem)) return;
  const QPoint centre(screen.width() / 2, screen.height() / 2);
  const double scale = Rig.Scale();
  if (!TitleBarGrey(screen.pixel(centre + kChooserTitle * scale))) {
    Looks = 0;
    return;
  }
  // A new dialog, or one still up a while after its answer: answered (again).
  if (Looks++ == 0) ++Answered;
  if ((Looks - 1) % kAnswerEvery != 0) return;
  if (!Share) {
    Rig.Click(centre + kChooserCancel * scale, Problem);
    return;
  }
  Rig.Click(centre + kChooserFirstMonitor * scale, Problem);
  QTimer::singleShot(kShareAfterMs, &Look,
                     [this, at = centre + kChooserShare * scale] { Rig.Click(at, Problem); });
}

}  // namespace brisklet::test

#include "gnome_rig.moc"
