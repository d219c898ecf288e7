// SPDX-License-Identifier: GPL-3.0-or-later
// A GNOME desktop of the test's own, with no person and no GPU: mutter
// (headless, one virtual monitor) with XWayland, on a headless session
// (headless_session.h), and xdg-desktop-portal with its GNOME backend. The
// portal's chooser is a native window that asks a person;
// the rig presses its buttons through mutter's own remote-desktop input.
#pragma once

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "headless_session.h"

namespace brisklet::test {

struct GnomeRigOptions {
  int Width = 1280, Height = 1024;  // the virtual monitor, in its pixels
  double Scale = 1;  // the monitor's scale: the nearest one mutter offers for that size
};

class GnomeRig : public HeadlessSession {
 public:
  // Null, with the reason in problem, if any part did not come up.
  static std::unique_ptr<GnomeRig> Start(const GnomeRigOptions& options, std::string& problem);
  ~GnomeRig() override;

  // Points this process at the rig: the session's folders and bus, DISPLAY
  // and XAUTHORITY (XWayland), WAYLAND_DISPLAY, and GNOME as the desktop.
  void Enter() const override;

  // Ends the portal's GNOME backend: mutter then ends the casts it asked
  // for, as when the user stops sharing the screen.
  void EndPortalBackend();
  // (Re)starts it.
  bool StartPortalBackend();

  // mutter's remote-desktop input, as a person's pointer on the monitor: a
  // left click at a point of the monitor (in its pixels). False, with the
  // reason, when mutter did not take it. Needs Enter(): it goes through
  // this process's session bus.
  bool Click(QPoint point, std::string& problem);

  // Saves what the monitor shows as a PNG file (mutter's own cast of it,
  // the picture a person would see); false, with the reason, if it cannot.
  bool SaveScreen(const std::string& path, std::string& problem);
  // The same picture, in the monitor's pixels.
  bool GrabScreen(QImage& picture, std::string& problem);

  // The monitor's scale, as mutter took it.
  double Scale() const { return MonitorScale; }

 private:
  GnomeRig() = default;
  // The session's environment on GNOME, and nothing of another desktop.
  std::vector<std::string> GnomeEnvironment() const;
  bool StartMutter(std::string& problem);

  bool StartRemoteDesktop(std::string& problem);
  bool SetScale(double scale, std::string& problem);
  std::string RemoteSession, RemoteStream;  // mutter's remote-desktop session and its stream
  uint32_t RemoteNode = 0;                  // that stream's PipeWire node, once it has one
  std::vector<std::string> PortalEnvironment;
  GnomeRigOptions Options;
  double MonitorScale = 1;
  std::string Display, XAuthority, WaylandDisplay;
};

// Answers the portal's chooser ("Screen Share") whenever it shows on the
// rig's monitor, as a person would: picks the first monitor and presses
// Share, or presses Cancel. Looks at the monitor every kLookMs from the
// event loop (the program's own waits on the portal run it).
class ChooserAnswerer {
 public:
  static constexpr int kLookMs = 250;

  ChooserAnswerer(GnomeRig& rig, bool share);

  int Answered = 0;     // the times the chooser showed and was answered
  std::string Problem;  // why it could not look or press, if so

 private:
  void LookAndAnswer();

  GnomeRig& Rig;
  bool Share;
  int Looks = 0;  // the looks in a row that found the dialog up
  QTimer Look;
};

}  // namespace brisklet::test
