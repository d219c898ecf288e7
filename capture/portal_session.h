// SPDX-License-Identifier: GPL-3.0-or-later
// A screen cast of the monitors through xdg-desktop-portal's ScreenCast
// interface, the one way that GNOME, KDE and the wlroots compositors all
// offer to read other programs' windows. The portal may show its own
// chooser; the answer is kept (persist mode, with the restore token in the
// program's settings) so that later runs do not ask again.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "capture/hole_mapping.h"
#include "util/result.h"

class QDBusMessage;

namespace brisklet {

// How long the program waits on the portal. A call is answered by the
// portal itself; a choice may wait on the user. Nothing blocks meanwhile:
// each answer goes on from the message loop.
struct PortalTimeouts {
  int CallMs = 10000;
  int ChoiceMs = 180000;
};
extern PortalTimeouts PortalWait;

// The settings key of the restore token.
constexpr char kRestoreTokenKey[] = "ScreenCast/RestoreToken";

struct CastStream {
  uint32_t Node = 0;
  // The monitor's place in the layout as the portal gives it; zero sizes
  // where it gives none (the frame's size then stands for it).
  CastPlace Place;
};

class PortalSession : public QObject {
  Q_OBJECT

 public:
  // The session once open, or the message for the user.
  using Opened = std::function<void(Result<std::unique_ptr<PortalSession>> session)>;

  // Asks for a cast of the monitors and opens its PipeWire remote; a
  // chooser the portal shows belongs to parentWindow ("x11:" and the
  // window's id in hex, or empty). done is called once, from the message
  // loop, never before Open returns: with the session, or with the message
  // when there is no portal, the cast is refused or cancelled, or
  // the portal does not answer in time. Nothing is called if owner goes
  // first.
  static void Open(const QString& parentWindow, QObject* owner, Opened done);
  ~PortalSession() override;

  const std::vector<CastStream>& Streams() const { return CastStreams; }
  // The PipeWire remote's fd, once; -1 after.
  int TakePipeWireFd();
  // True once the portal closed the session (the user stopped sharing).
  bool Closed() const { return SessionClosed; }

 private slots:
  void Answered(uint response, const QVariantMap& results);
  void SessionWasClosed();

 private:
  using Replied = std::function<void(const QDBusMessage& reply)>;
  using Granted = std::function<void(const QVariantMap& results)>;

  PortalSession(const QString& parentWindow, QObject* owner, Opened done);
  // The steps of Open, each going on from the last one's answer.
  void AskWhatIsOffered();
  void CreateSession(const QVariantMap& offer);
  void SelectSources(const QVariantMap& offer);
  void StartCast();
  void OpenPipeWireRemote();

  void Call(const QDBusMessage& message, Replied next);
  void Request(const QString& method, const QList<QVariant>& arguments, QVariantMap options,
               int answerMs, Granted next);
  void StopListening();
  void Fail(const std::string& problem);
  void Succeed();

  QString ParentWindow;
  Opened Done;
  QString SessionHandle;
  std::vector<CastStream> CastStreams;
  int PipeWireFd = -1;
  bool SessionClosed = false;
  // The request in progress: where its answer comes, what follows it, and
  // how long it may take.
  QString RequestPath;
  Granted OnGranted;
  QTimer AnswerTimer;
};

}  // namespace brisklet
