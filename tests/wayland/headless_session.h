// SPDX-License-Identifier: GPL-3.0-or-later
// What every headless desktop of the tests has, whatever its compositor: a
// folder of its own with a runtime folder and a settings folder, a private
// session bus, PipeWire and WirePlumber, and xdg-desktop-portal. Every
// process it starts ends with it, also when the test dies; a folder a killed
// test left behind goes at the next start. The rigs (wayland_rig.h,
// gnome_rig.h) add their compositor and the portal's backend for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace brisklet::test {

// How long any part of a desktop may take to come up.
constexpr int kDesktopStartSeconds = 20;
// The unprivileged user a program runs as that refuses to run as root.
constexpr uid_t kNobodyUser = 65534;
constexpr gid_t kNobodyGroup = 65534;

bool WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
// Asks done every 10 ms until it says yes or seconds have passed.
bool WaitFor(const std::function<bool()>& done, int seconds);
bool WaitForPath(const std::string& path, int seconds);
// Runs a shell command; gives what it wrote (both outputs), and whether it
// succeeded.
bool RunCommand(const std::string& command, std::string& output);
// This process's environment with the "NAME=value" entries put in, and
// those given as "NAME" taken out.
std::vector<std::string> Environment(const std::vector<std::string>& changes);

class HeadlessSession {
 public:
  virtual ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  // Points this process at the desktop: its runtime folder, its session
  // bus and a settings folder of its own.
  virtual void Enter() const;

  // The last lines the desktop's programs wrote, for a failure message.
  std::string Logs() const;

  const std::string& Folder() const { return Dir; }
  const std::string& Runtime() const { return RuntimeDir; }
  const std::string& Bus() const { return BusAddress; }

 protected:
  HeadlessSession() = default;

  // Makes the folder /tmp/<prefix>XXXXXX with run/, services/ and config/.
  bool MakeFolder(const std::string& prefix, std::string& problem);
  // A program the session bus starts when a caller asks for name.
  void AddBusService(const std::string& name, const std::string& program) const;
  bool StartBus(std::string& problem);
  // PipeWire and WirePlumber, with the session's environment and extra.
  bool StartMedia(const std::vector<std::string>& extra, std::string& problem);
  // xdg-desktop-portal, once the rig's backend is up.
  bool StartPortal(const std::vector<std::string>& environment, std::string& problem);

  // The session's runtime folder, bus, home and settings folder, then extra.
  std::vector<std::string> SessionEnvironment(const std::vector<std::string>& extra = {}) const;

  // Starts a program under name, its output in the folder's name.log;
  // asNobody runs it as an unprivileged user when this process is root.
  // keepFd stays open in it.
  pid_t Spawn(const std::string& name, const std::vector<std::string>& args,
              const std::vector<std::string>& environment, bool asNobody = false, int keepFd = -1);
  // Ends the programs started under these names, in this order.
  void End(std::initializer_list<const char*> names);
  void End(const std::string& name) { End({name.c_str()}); }
  // Stops or resumes the programs started under name.
  void Freeze(const std::string& name, bool frozen);
  bool WaitForName(const std::string& busName, int seconds) const;

 private:
  struct Child {
    std::string Name;
    pid_t Pid = -1;
  };

  std::string Dir, RuntimeDir, BusAddress;
  std::vector<Child> Children;
};

}  // namespace brisklet::test
