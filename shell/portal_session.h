// A screen cast of the monitors through xdg-desktop-portal's ScreenCast
// interface, the one way that GNOME, KDE and the wlroots compositors all
// offer to read other programs' windows. The portal may show its own
// chooser; the answer is kept (persist mode, with the restore token in the
// program's settings) so that later runs do not ask again.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "shell/hole_mapping.h"

namespace brisklet {

// How long the program waits on the portal. A call is answered by the
// portal itself; a choice may wait on the user. The message loop runs
// (without user input to the program's own windows) while it waits.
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
  // Asks for a cast of the monitors and opens its PipeWire remote; a
  // chooser the portal shows belongs to parentWindow ("x11:" and the
  // window's id in hex, or empty). Null, with a message for the user, when
  // there is no portal, the cast is refused or cancelled, or the portal does
  // not answer in time.
  static std::unique_ptr<PortalSession> Open(const QString& parentWindow, QString& problem);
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
  PortalSession() = default;
  bool Request(const QString& method, const QList<QVariant>& arguments, QVariantMap options,
               QVariantMap& results, int answerMs, QString& problem);

  QString SessionHandle;
  std::vector<CastStream> CastStreams;
  int PipeWireFd = -1;
  bool SessionClosed = false;
  // The answer to the request in progress.
  bool HaveAnswer = false;
  uint AnswerCode = 0;
  QVariantMap AnswerResults;
};

}  // namespace brisklet
