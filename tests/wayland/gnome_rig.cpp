// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnome_rig.h"

#include <sys/socket.h>
#include <sys/un.h>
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
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "capture/pipewire_cast.h"

namespace brisklet::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kLeftButton = 0x110;  // BTN_LEFT

// What the session's programs see on GNOME, besides the session's folders.
const std::vector<std::string>& GnomeChanges() {
  static const std::vector<std::string> changes = {
      "XDG_CURRENT_DESKTOP=GNOME", "XDG_SESSION_TYPE=wayland",
      // Settings of the rig's own, never the machine's dconf.
      "GSETTINGS_BACKEND=keyfile",
      // Nothing of another desktop this process may run on.
      "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SWAYSOCK", "WAYLAND_SOCKET"};
  return changes;
}

}  // namespace

std::vector<std::string> GnomeRig::GnomeEnvironment() const {
  return SessionEnvironment(GnomeChanges());
}

bool GnomeRig::StartMutter(std::string& problem) {
  // mutter runs the command once XWayland is up, with the session's
  // DISPLAY and XAUTHORITY set; it says them and stays, since mutter ends
  // with its command.
  const std::string ready = Folder() + "/ready";
  const std::string monitor = std::to_string(Options.Width) + "x" + std::to_string(Options.Height);
  Spawn("mutter",
        {"mutter", "--headless", "--wayland", "--wayland-display=wayland-brisklet",
         "--virtual-monitor", monitor, "--", "sh", "-c",
         "echo \"$DISPLAY $XAUTHORITY\" >" + ready + ".new && mv " + ready + ".new " + ready +
             " && exec sleep 2147483647"},
        GnomeEnvironment());
  if (!WaitForPath(ready, kDesktopStartSeconds)) {
    problem =
        "mutter with XWayland did not start (are the mutter and xwayland packages "
        "installed?)" +
        Logs();
    return false;
  }
  std::istringstream said(ReadFile(ready));
  said >> Display >> XAuthority;
  WaylandDisplay = Runtime() + "/wayland-brisklet";
  if (Display.empty() || XAuthority.empty()) {
    problem = "mutter did not say where XWayland is: " + ReadFile(ready);
    return false;
  }
  return true;
}

std::unique_ptr<GnomeRig> GnomeRig::Start(const GnomeRigOptions& options, std::string& problem) {
  std::unique_ptr<GnomeRig> rig(new GnomeRig());
  rig->Options = options;
  if (!rig->MakeFolder("brisklet-gnome-", problem)) return nullptr;
  // Monitors in logical pixels at any scale (as GNOME offers for scaled
  // monitors), so that XWayland's coordinates are the layout's.
  const std::string settings = rig->Folder() + "/config/glib-2.0/settings";
  std::filesystem::create_directories(settings);
  WriteFile(settings + "/keyfile",
            "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n");
  rig->AddBusService("org.freedesktop.impl.portal.PermissionStore",
                     "/usr/libexec/xdg-permission-store");
  if (!rig->StartBus(problem)) return nullptr;
  if (!rig->StartMedia(GnomeChanges(), problem) || !rig->StartMutter(problem)) return nullptr;
  if (options.Scale != 1 && !rig->SetScale(options.Scale, problem)) return nullptr;

  rig->PortalEnvironment = rig->GnomeEnvironment();
  for (const std::string& e :
       {"WAYLAND_DISPLAY=" + rig->WaylandDisplay, "DISPLAY=" + rig->Display,
        "XAUTHORITY=" + rig->XAuthority, std::string("GDK_BACKEND=wayland")}) {
    rig->PortalEnvironment.push_back(e);
  }
  // Started here rather than by the bus, so that it has the session's
  // displays, and can be ended as the user ends sharing.
  if (!rig->StartPortalBackend()) {
    problem =
        "xdg-desktop-portal-gnome did not start (is the xdg-desktop-portal-gnome package "
        "installed?)" +
        rig->Logs();
    return nullptr;
  }
  if (!rig->StartPortal(rig->PortalEnvironment, problem)) return nullptr;
  return rig;
}

bool GnomeRig::SetScale(double scale, std::string& problem) {
  // mutter's display configuration: its serial, the one monitor's current
  // mode and the scales that mode allows, then the layout at that scale.
  const std::string call = "gdbus call --address '" + Bus() +
                           "' --dest org.gnome.Mutter.DisplayConfig "
                           "--object-path /org/gnome/Mutter/DisplayConfig "
                           "--method org.gnome.Mutter.DisplayConfig.";
  std::string state;
  if (!RunCommand(call + "GetCurrentState", state)) {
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
  if (!RunCommand(
          call + "ApplyMonitorsConfig " + std::to_string(serial) + " 1 " + layout + " '@a{sv} {}'",
          said)) {
    problem = "mutter did not take the scale " + std::to_string(nearest) + ": " + said;
    return false;
  }
  MonitorScale = nearest;
  return true;
}

GnomeRig::~GnomeRig() {
  // The portal before what it uses, mutter before XWayland.
  End({"portal", "portal-gnome", "wireplumber", "pipewire", "mutter"});
}

void GnomeRig::Enter() const {
  HeadlessSession::Enter();
  setenv("DISPLAY", Display.c_str(), 1);
  setenv("XAUTHORITY", XAuthority.c_str(), 1);
  setenv("WAYLAND_DISPLAY", WaylandDisplay.c_str(), 1);
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  unsetenv("SWAYSOCK");
}

void GnomeRig::EndPortalBackend() { End("portal-gnome"); }

bool GnomeRig::StartPortalBackend() {
  End("portal-gnome");
  Spawn("portal-gnome", {"/usr/libexec/xdg-desktop-portal-gnome"}, PortalEnvironment);
  return WaitForName("org.freedesktop.impl.portal.desktop.gnome", kDesktopStartSeconds);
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
  const std::string socketPath = Runtime() + "/pipewire-0";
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
