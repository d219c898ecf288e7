// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/portal_session.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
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

// A method call's reply: good, or the message for the user in an error reply.
Result<> CheckReply(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ErrorMessage) return {};
  const QString error = reply.errorName();
  if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      error == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
    return Failure{kNoAnswer};
  }
  if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
      error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
      error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
      error == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
    return Failure{kNoPortal};
  }
  return Failure{QString::fromLatin1(kPortalError).arg(reply.errorMessage()).toStdString()};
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

PortalSession::PortalSession(const QString& parentWindow, QObject* owner, Opened done)
    : QObject(owner), ParentWindow(parentWindow), Done(std::move(done)) {
  AnswerTimer.setSingleShot(true);
  connect(&AnswerTimer, &QTimer::timeout, this, [this] {
    QDBusConnection::sessionBus().send(
        QDBusMessage::createMethodCall(kService, RequestPath, kRequest, "Close"));
    Fail(kNoAnswer);
  });
}

PortalSession::~PortalSession() {
  StopListening();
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

void PortalSession::SessionWasClosed() { SessionClosed = true; }

void PortalSession::Call(const QDBusMessage& message, Replied next) {
  // QtDBus itself gives up after CallMs, with an error reply.
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(message, PortalWait.CallMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, watcher, next = std::move(next)] {
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            if (const Result<> good = CheckReply(reply); !good) {
              Fail(good.Error());
              return;
            }
            next(reply);
          });
}

// One of the portal's requests: the call returns a Request object at once,
// whose Response signal later brings the answer.
void PortalSession::Request(const QString& method, const QList<QVariant>& arguments,
                            QVariantMap options, int answerMs, Granted next) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString token = NextToken();
  options.insert(QStringLiteral("handle_token"), token);
  // Listening before the call, at the path the portal will use, so that
  // an answer given at once is not missed.
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  RequestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  bus.connect(kService, RequestPath, kRequest, "Response", this, SLOT(Answered(uint, QVariantMap)));
  OnGranted = std::move(next);

  QDBusMessage message = PortalCall(kScreenCast, method.toLatin1().constData());
  message.setArguments(QList<QVariant>(arguments) << options);
  Call(message, [this, answerMs](const QDBusMessage& reply) {
    const QString handle = reply.arguments().isEmpty()
                               ? QString()
                               : reply.arguments().first().value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != RequestPath && OnGranted) {
      // A portal older than the predicted paths.
      StopListening();
      RequestPath = handle;
      QDBusConnection::sessionBus().connect(kService, RequestPath, kRequest, "Response", this,
                                            SLOT(Answered(uint, QVariantMap)));
    }
    if (OnGranted) AnswerTimer.start(answerMs);
  });
}

void PortalSession::StopListening() {
  if (RequestPath.isEmpty()) return;
  QDBusConnection::sessionBus().disconnect(kService, RequestPath, kRequest, "Response", this,
                                           SLOT(Answered(uint, QVariantMap)));
  RequestPath.clear();
}

void PortalSession::Answered(uint response, const QVariantMap& results) {
  if (!OnGranted) return;  // no request waits
  AnswerTimer.stop();
  StopListening();
  const Granted next = std::move(OnGranted);
  OnGranted = nullptr;
  if (response != 0) {
    Fail(kRefused);
    return;
  }
  next(results);
}

void PortalSession::Fail(const std::string& problem) {
  AnswerTimer.stop();
  OnGranted = nullptr;
  const Opened done = std::move(Done);
  Done = nullptr;
  deleteLater();  // after done has run: it may show the message in a box of its own
  if (done) done(Failure{problem});
}

void PortalSession::Succeed() {
  setParent(nullptr);
  const Opened done = std::move(Done);
  Done = nullptr;
  std::unique_ptr<PortalSession> self(this);
  if (done) done(std::move(self));
}

void PortalSession::Open(const QString& parentWindow, QObject* owner, Opened done) {
  auto* session = new PortalSession(parentWindow, owner, std::move(done));
  if (!QDBusConnection::sessionBus().isConnected()) {
    QTimer::singleShot(0, session, [session] { session->Fail(kNoPortal); });
    return;
  }
  session->AskWhatIsOffered();
}

void PortalSession::AskWhatIsOffered() {
  QDBusMessage getAll = PortalCall("org.freedesktop.DBus.Properties", "GetAll");
  getAll << QString::fromLatin1(kScreenCast);
  Call(getAll, [this](const QDBusMessage& reply) {
    const QVariantMap offer = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    if (UintProperty(offer, "version") == 0 ||
        !(UintProperty(offer, "AvailableSourceTypes") & kMonitorSource)) {
      Fail(kNoPortal);
      return;
    }
    CreateSession(offer);
  });
}

void PortalSession::CreateSession(const QVariantMap& offer) {
  const QVariantMap create{{"session_handle_token", NextToken()}};
  Request("CreateSession", {}, create, PortalWait.CallMs,
          [this, offer](const QVariantMap& results) {
            SessionHandle = results.value("session_handle").toString();
            QDBusConnection::sessionBus().connect(kService, SessionHandle, kSession, "Closed", this,
                                                  SLOT(SessionWasClosed()));
            SelectSources(offer);
          });
}

void PortalSession::SelectSources(const QVariantMap& offer) {
  // Every monitor the user allows, so that the frame window may go to any
  // of them; no pointer in the picture.
  QVariantMap select{{"types", kMonitorSource}, {"multiple", true}};
  if (UintProperty(offer, "AvailableCursorModes") & kHiddenCursor) {
    select.insert("cursor_mode", kHiddenCursor);
  }
  if (UintProperty(offer, "version") >= kFirstVersionWithPersistence) {
    select.insert("persist_mode", kPersistUntilRevoked);
    const QString token = QSettings("brisklet", "brisklet").value(kRestoreTokenKey).toString();
    if (!token.isEmpty()) select.insert("restore_token", token);
  }
  Request("SelectSources", {QVariant::fromValue(QDBusObjectPath(SessionHandle))}, select,
          PortalWait.ChoiceMs, [this](const QVariantMap&) { StartCast(); });
}

void PortalSession::StartCast() {
  Request("Start", {QVariant::fromValue(QDBusObjectPath(SessionHandle)), ParentWindow}, {},
          PortalWait.ChoiceMs, [this](const QVariantMap& results) {
            CastStreams = ReadStreams(results.value("streams"));
            if (CastStreams.empty()) {
              Fail(kRefused);
              return;
            }
            // A token is good for one more request: the next run asks with this one.
            const QString token = results.value("restore_token").toString();
            if (!token.isEmpty())
              QSettings("brisklet", "brisklet").setValue(kRestoreTokenKey, token);
            OpenPipeWireRemote();
          });
}

void PortalSession::OpenPipeWireRemote() {
  QDBusMessage open = PortalCall(kScreenCast, "OpenPipeWireRemote");
  open << QVariant::fromValue(QDBusObjectPath(SessionHandle)) << QVariantMap();
  Call(open, [this](const QDBusMessage& reply) {
    const auto fd = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0));
    PipeWireFd = fd.isValid() ? dup(fd.fileDescriptor()) : -1;
    if (PipeWireFd < 0) {
      Fail(QString::fromLatin1(kPortalError).arg("no PipeWire connection").toStdString());
      return;
    }
    Succeed();
  });
}

}  // namespace brisklet
