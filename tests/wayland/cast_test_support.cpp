// SPDX-License-Identifier: GPL-3.0-or-later
#include "cast_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "desktop_test_main.h"
#include "pattern.h"
#include "shell/Frame.h"
#include "shell/x11_window.h"
#include "wayland_rig.h"

namespace brisklet::test {

// Starts the sway desktop the tests run on and puts windows at exact places in it.
// StartTestDesktop must come first, since it sets Rig, which the other functions use without
// checking it. A move is a command to sway followed by a wait until the window is seen at its new
// place: in sway's tree for the pattern window, through X11 for the frame window.
WaylandRig* Rig = nullptr;

// BRISKLET_RIG says which desktop: "full" (the default), "no-portal" or
// "refusing" (the portal's chooser picks nothing).
std::unique_ptr<HeadlessSession> StartTestDesktop(std::string& problem) {
  RigOptions options;
  // Null when the variable is not set; then, as with an unknown word, both options keep their
  // defaults.
  const char* kind = std::getenv("BRISKLET_RIG");
  if (kind && std::strcmp(kind, "no-portal") == 0) options.Portal = false;
  if (kind && std::strcmp(kind, "refusing") == 0) options.RefuseCast = true;
  std::unique_ptr<WaylandRig> rig = WaylandRig::Start(options, problem);
  // Rig owns nothing: the caller holds the desktop, and Rig must not be used after it is gone.
  Rig = rig.get();
  return rig;
}

bool PatternProgram::Start(std::string& problem) {
  if (!Window.Start(problem)) return false;
  // Placed by sway's rule; the pictures are made for that place.
  QRect place;
  // The condition also stores each answer in place, so that on a timeout the message can tell
  // where the window was last seen.
  const bool placed =
      QTest::qWaitFor([&] { return (place = PlaceInSway()) == kPatternPlace; }, 10000);
  if (!placed) {
    problem = QString("the pattern window is at %1,%2 %3x%4, not where sway's rule puts it")
                  .arg(place.x())
                  .arg(place.y())
                  .arg(place.width())
                  .arg(place.height())
                  .toStdString();
  }
  TopLeft = place.topLeft();
  return placed;
}

bool PatternProgram::MoveTo(QPoint p) {
  Rig->Sway({"[app_id=\"brisklet-pattern\"]", "move", "absolute", "position", std::to_string(p.x()),
             std::to_string(p.y())});
  // TopLeft changes only once sway reports the new place; on a timeout it keeps the old one.
  if (!QTest::qWaitFor([&] { return PlaceInSway().topLeft() == p; }, 5000)) return false;
  TopLeft = p;
  return true;
}

QRect PatternProgram::PlaceInSway() {
  std::string tree;
  // A null rectangle means that sway did not answer or has no such window yet, so callers can
  // simply ask again.
  if (!Rig->Sway({"-t", "get_tree"}, &tree)) return {};
  // A std::function, because the lambda calls itself by name.
  std::function<QRect(const QJsonObject&)> find = [&](const QJsonObject& node) -> QRect {
    if (node.value("app_id").toString() == "brisklet-pattern") {
      const QJsonObject r = node.value("rect").toObject();
      return {r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
              r.value("height").toInt()};
    }
    // Sway lists floating windows apart from tiled ones, so both lists are searched at each level.
    for (const char* list : {"nodes", "floating_nodes"}) {
      for (const QJsonValue child : node.value(list).toArray()) {
        const QRect found = find(child.toObject());
        if (!found.isNull()) return found;
      }
    }
    return {};
  };
  return find(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
}

// If the hole starts 10,30 into the window, a hole at 400,300 needs the window at 390,270.
void PlaceHole(QPoint p) { MoveFrameWindow(p - FrameForm->NativeHoleRect().topLeft()); }

void MoveFrameWindow(QPoint window) {
  // Asked again until sway has the window: it may not have mapped it yet.
  std::string said;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return Rig->Sway({"[title=\"^ Video frame$\"]", "move", "absolute", "position",
                          std::to_string(window.x()), std::to_string(window.y())},
                         &said);
      },
      5000))
      << said;
  // Sway taking the command does not mean that X11 has the new position yet, so that is awaited as
  // well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return X11RootPosition(*FrameForm) == window; }, 5000));
}

}  // namespace brisklet::test
