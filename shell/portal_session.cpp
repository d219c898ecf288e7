#include "shell/portal_session.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>
#include <functional>

namespace brisklet {

PortalTimeouts PortalWait;

namespace {

constexpr char kService[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
constexpr char kSession[] = "org.freedesktop.portal.Session";

// What the user is told, in the error box of New.
constexpr char kNoPortal[] =
    "Cannot capture the screen: this desktop offers no screen cast (xdg-desktop-portal is missing "
    "or has no screen cast backend)";
// Portals tell a cancelled chooser from a refusal in different ways; the
// user knows which it was.
constexpr char kRefused[] = "Cannot capture the screen: the screen cast was cancelled or refused";
constexpr char kNoAnswer[] = "Cannot capture the screen: the screen cast portal did not answer";
constexpr char kPortalError[] = "Cannot capture the screen: the screen cast portal failed (%1)";

// The portal's source types and cursor modes the program asks for.
constexpr uint kMonitorSource = 1;
constexpr uint kHiddenCursor = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr uint kFirstVersionWithPersistence = 4;

// A token no other request or session of this program has used: the
// portal makes its object paths from them.
QString NextToken() {
  static int count = 0;
  return QStringLiteral("brisklet%1_%2").arg(getpid()).arg(++count);
}

// Runs the message loop, holding back the user's input to the program's
// own windows, until done() or ms milliseconds have passed.
bool WaitUntil(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() >= ms) loop.quit();
  });
  poll.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return done();
}

// A method call's reply, or the message for the user in problem.
bool Call(const QDBusMessage& message, QDBusMessage& reply, QString& problem) {
  QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, PortalWait.CallMs);
  // QtDBus gives up after CallMs itself; the margin only covers its timer.
  if (!WaitUntil([&] { return pending.isFinished(); }, PortalWait.CallMs + 1000)) {
    problem = kNoAnswer;
    return false;
  }
  reply = pending.reply();
  if (reply.type() != QDBusMessage::ErrorMessage) return true;
  const QString error = reply.errorName();
  if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      error == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
    problem = kNoAnswer;
  } else if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
             error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
             error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
             error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
             error == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
    problem = kNoPortal;
  } else {
    problem = QString::fromLatin1(kPortalError).arg(reply.errorMessage());
  }
  return false;
}

QDBusMessage PortalCall(const char* interface, const char* method) {
  return QDBusMessage::createMethodCall(kService, kPath, interface, method);
}

uint UintProperty(const QVariantMap& properties, const char* name) {
  return properties.value(QLatin1String(name)).toUInt();
}

// "streams" of Start's answer: a(ua{sv}), with each stream's place.
std::vector<CastStream> ReadStreams(const QVariant& value) {
  std::vector<CastStream> streams;
  const auto argument = value.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    CastStream stream;
    QVariantMap properties;
    argument.beginStructure();
    argument >> stream.Node >> properties;
    argument.endStructure();
    const auto pair = [&](const char* name, int& a, int& b) {
      const QVariant v = properties.value(QLatin1String(name));
      if (!v.canConvert<QDBusArgument>()) return;
      const auto inner = v.value<QDBusArgument>();
      inner.beginStructure();
      inner >> a >> b;
      inner.endStructure();
    };
    pair("position", stream.Place.X, stream.Place.Y);
    pair("size", stream.Place.Width, stream.Place.Height);
    streams.push_back(stream);
  }
  argument.endArray();
  return streams;
}

}  // namespace

PortalSession::~PortalSession() {
  if (PipeWireFd >= 0) close(PipeWireFd);
  if (!SessionHandle.isEmpty()) {
    // Nothing to wait for: the portal ends the cast when the session goes.
    QDBusConnection::sessionBus().send(
        QDBusMessage::createMethodCall(kService, SessionHandle, kSession, "Close"));
  }
}

int PortalSession::TakePipeWireFd() {
  const int fd = PipeWireFd;
  PipeWireFd = -1;
  return fd;
}

void PortalSession::Answered(uint response, const QVariantMap& results) {
  HaveAnswer = true;
  AnswerCode = response;
  AnswerResults = results;
}

void PortalSession::SessionWasClosed() { SessionClosed = true; }

// One of the portal's requests: the call returns a Request object at once,
// whose Response signal later brings the answer.
bool PortalSession::Request(const QString& method, const QList<QVariant>& arguments,
                            QVariantMap options, QVariantMap& results, int answerMs,
                            QString& problem) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString token = NextToken();
  options.insert(QStringLiteral("handle_token"), token);
  // Listening before the call, at the path the portal will use, so that
  // an answer given at once is not missed.
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  bus.connect(kService, path, kRequest, "Response", this, SLOT(Answered(uint, QVariantMap)));
  HaveAnswer = false;

  QDBusMessage message = PortalCall(kScreenCast, method.toLatin1().constData());
  message.setArguments(QList<QVariant>(arguments) << options);
  QDBusMessage reply;
  bool ok = Call(message, reply, problem);
  if (ok && !reply.arguments().isEmpty()) {
    const QString handle = reply.arguments().first().value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != path) {  // a portal older than the predicted paths
      bus.disconnect(kService, path, kRequest, "Response", this, SLOT(Answered(uint, QVariantMap)));
      path = handle;
      bus.connect(kService, path, kRequest, "Response", this, SLOT(Answered(uint, QVariantMap)));
    }
  }
  if (ok && !WaitUntil([this] { return HaveAnswer; }, answerMs)) {
    bus.send(QDBusMessage::createMethodCall(kService, path, kRequest, "Close"));
    problem = kNoAnswer;
    ok = false;
  }
  bus.disconnect(kService, path, kRequest, "Response", this, SLOT(Answered(uint, QVariantMap)));
  if (!ok) return false;
  if (AnswerCode != 0) {
    problem = kRefused;
    return false;
  }
  results = AnswerResults;
  return true;
}

std::unique_ptr<PortalSession> PortalSession::Open(const QString& parentWindow, QString& problem) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    problem = kNoPortal;
    return nullptr;
  }
  std::unique_ptr<PortalSession> session(new PortalSession());

  // What this portal offers.
  QDBusMessage getAll = PortalCall("org.freedesktop.DBus.Properties", "GetAll");
  getAll << QString::fromLatin1(kScreenCast);
  QDBusMessage reply;
  if (!Call(getAll, reply, problem)) return nullptr;
  const QVariantMap offer = qdbus_cast<QVariantMap>(reply.arguments().value(0));
  const uint version = UintProperty(offer, "version");
  if (version == 0 || !(UintProperty(offer, "AvailableSourceTypes") & kMonitorSource)) {
    problem = kNoPortal;
    return nullptr;
  }

  QVariantMap results;
  QVariantMap create{{"session_handle_token", NextToken()}};
  if (!session->Request("CreateSession", {}, create, results, PortalWait.CallMs, problem)) {
    return nullptr;
  }
  session->SessionHandle = results.value("session_handle").toString();
  const QDBusObjectPath handle(session->SessionHandle);
  bus.connect(kService, session->SessionHandle, kSession, "Closed", session.get(),
              SLOT(SessionWasClosed()));

  // Every monitor the user allows, so that the frame window may go to any
  // of them; no pointer in the picture.
  QVariantMap select{{"types", kMonitorSource}, {"multiple", true}};
  if (UintProperty(offer, "AvailableCursorModes") & kHiddenCursor) {
    select.insert("cursor_mode", kHiddenCursor);
  }
  QSettings settings("brisklet", "brisklet");
  if (version >= kFirstVersionWithPersistence) {
    select.insert("persist_mode", kPersistUntilRevoked);
    const QString token = settings.value(kRestoreTokenKey).toString();
    if (!token.isEmpty()) select.insert("restore_token", token);
  }
  if (!session->Request("SelectSources", {QVariant::fromValue(handle)}, select, results,
                        PortalWait.ChoiceMs, problem)) {
    return nullptr;
  }
  if (!session->Request("Start", {QVariant::fromValue(handle), parentWindow}, {}, results,
                        PortalWait.ChoiceMs, problem)) {
    return nullptr;
  }
  session->CastStreams = ReadStreams(results.value("streams"));
  if (session->CastStreams.empty()) {
    problem = kRefused;
    return nullptr;
  }
  // A token is good for one more request: the next run asks with this one.
  const QString token = results.value("restore_token").toString();
  if (!token.isEmpty()) settings.setValue(kRestoreTokenKey, token);

  QDBusMessage open = PortalCall(kScreenCast, "OpenPipeWireRemote");
  open << QVariant::fromValue(handle) << QVariantMap();
  if (!Call(open, reply, problem)) return nullptr;
  const auto fd = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0));
  session->PipeWireFd = fd.isValid() ? dup(fd.fileDescriptor()) : -1;
  if (session->PipeWireFd < 0) {
    problem = QString::fromLatin1(kPortalError).arg("no PipeWire connection");
    return nullptr;
  }
  return session;
}

}  // namespace brisklet
