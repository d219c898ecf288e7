// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_session.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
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
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"

// Builds the private surroundings a headless desktop runs in: a folder under /tmp, a session bus,
// the media and portal programs, and the environment that points processes at them. MakeFolder has
// to come first, since logs, sockets and settings live below Dir, and StartBus before
// SessionEnvironment or Enter, which hand on BusAddress. Programs start through Spawn, which
// records them in Children; End, Freeze and Logs find them there by name, and the destructor ends
// what is left before it removes the folder.
extern char** environ;

namespace brisklet::test {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as empty text. Callers build on that: Logs leaves the program
// out, OwnChildren skips a process that has just ended, and RemoveAbandonedFolders gets owner 0
// and keeps the folder.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Asked once more after the deadline, so that a change during the last sleep still counts; with
  // 0 seconds this is the one time done is asked.
  return done();
}

bool WaitForPath(const std::string& path, int seconds) {
  return WaitFor([&] { return access(path.c_str(), F_OK) == 0; }, seconds);
}

bool RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* answer = popen((command + " 2>&1").c_str(), "r");
  if (!answer) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, answer)) > 0) output.append(buffer, n);
  const int status = pclose(answer);
  // A command ended by a signal counts as failed too; output holds what it wrote in either case.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Without a '=' find gives npos and substr the whole entry, so "DISPLAY" matches "DISPLAY=:0"
    // as well as "DISPLAY=:1" would. The loop below then appends the second form only, which is
    // what makes the first a removal.
    for (const std::string& c : changes) replaced |= c.substr(0, c.find('=')) == name;
    if (!replaced) result.push_back(entry);
  }
  for (const std::string& c : changes) {
    if (c.find('=') != std::string::npos) result.push_back(c);
  }
  return result;
}

namespace {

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
    // The program's name stands in parentheses and may itself hold spaces or ')', so the fields
    // are counted from the last one: "812 (a) b) S 700" gives state S and parent 700.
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

// The folders of desktops whose test was killed before it could remove them.
void RemoveAbandonedFolders(const std::string& prefix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const pid_t owner = static_cast<pid_t>(std::atoi(ReadFile(entry.path() / "owner").c_str()));
    // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; EPERM means it
    // lives under another user, and its folder stays. An owner of 0 must not get here, as kill
    // would then address this process's own group.
    if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

// A session bus on socket that starts only the programs in services.
std::string BusConfig(const std::string& socket, const std::string& services) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:path=" +
         socket + "</listen><servicedir>" + services +
         "</servicedir><auth>EXTERNAL</auth><policy context=\"default\">"
         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
         "<allow own=\"*\"/></policy></busconfig>\n";
}

}  // namespace

bool HeadlessSession::MakeFolder(const std::string& prefix, std::string& problem) {
  RemoveAbandonedFolders(prefix);
  // Processes that lose their parent inside the desktop (XWayland when the
  // compositor ends, programs the bus starts) come to this one, to be ended
  // too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::string dir = "/tmp/" + prefix + "XXXXXX";
  if (!mkdtemp(dir.data())) {
    problem = "cannot make a folder for the desktop";
    return false;
  }
  // Set only once the folder exists: the destructor takes an empty Dir to mean that there is
  // nothing to remove.
  Dir = dir;
  // RemoveAbandonedFolders reads this number at a later start to tell a living test's folder from
  // a dead one's.
  WriteFile(Dir + "/owner", std::to_string(getpid()));
  RuntimeDir = Dir + "/run";
  if (mkdir(RuntimeDir.c_str(), 0700) != 0 || mkdir((Dir + "/services").c_str(), 0755) != 0 ||
      mkdir((Dir + "/config").c_str(), 0700) != 0) {
    problem = "cannot make the runtime folders";
    return false;
  }
  return true;
}

void HeadlessSession::AddBusService(const std::string& name, const std::string& program) const {
  WriteFile(Dir + "/services/" + name + ".service",
            "[D-BUS Service]\nName=" + name + "\nExec=" + program + "\n");
}

bool HeadlessSession::StartBus(std::string& problem) {
  const std::string config = Dir + "/bus.conf";
  WriteFile(config, BusConfig(RuntimeDir + "/bus", Dir + "/services"));
  int fds[2];
  if (pipe(fds) != 0) {
    problem = "pipe failed";
    return false;
  }
  Spawn("dbus-daemon",
        {"dbus-daemon", "--nofork", "--config-file=" + config,
         "--print-address=" + std::to_string(fds[1])},
        Environment({}), false, fds[1]);
  // The daemon holds its own copy of the write end. If this one stayed open, the pipe would not
  // reach its end when the daemon dies without printing an address.
  close(fds[1]);
  BusAddress = ReadLineFrom(fds[0], kDesktopStartSeconds);
  close(fds[0]);
  if (BusAddress.empty()) {
    problem = "dbus-daemon did not start (is the dbus package installed?)" + Logs();
    return false;
  }
  return true;
}

std::vector<std::string> HeadlessSession::SessionEnvironment(
    const std::vector<std::string>& extra) const {
  std::vector<std::string> changes = {"XDG_RUNTIME_DIR=" + RuntimeDir,
                                      "DBUS_SESSION_BUS_ADDRESS=" + BusAddress, "HOME=" + Dir,
                                      "XDG_CONFIG_HOME=" + Dir + "/config"};
  changes.insert(changes.end(), extra.begin(), extra.end());
  return Environment(changes);
}

bool HeadlessSession::StartMedia(const std::vector<std::string>& extra, std::string& problem) {
  Spawn("pipewire", {"pipewire"}, SessionEnvironment(extra));
  // WirePlumber is a client of PipeWire, so the socket has to exist before it starts.
  if (!WaitForPath(RuntimeDir + "/pipewire-0", kDesktopStartSeconds)) {
    problem = "pipewire did not start (is the pipewire package installed?)" + Logs();
    return false;
  }
  Spawn("wireplumber", {"wireplumber"}, SessionEnvironment(extra));
  return true;
}

bool HeadlessSession::StartPortal(const std::vector<std::string>& environment,
                                  std::string& problem) {
  // The environment is passed on as given. It must name this session's bus, because WaitForName
  // asks there and would otherwise wait in vain.
  Spawn("portal", {"/usr/libexec/xdg-desktop-portal"}, environment);
  if (!WaitForName("org.freedesktop.portal.Desktop", kDesktopStartSeconds)) {
    problem =
        "xdg-desktop-portal did not start (is the xdg-desktop-portal package installed?)" + Logs();
    return false;
  }
  return true;
}

pid_t HeadlessSession::Spawn(const std::string& name, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment, bool asNobody,
                             int keepFd) {
  std::vector<char*> argv, envp;  // made before the fork: the child only execs
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // Opened here: the child may run as a user who cannot make files here.
  const int out = open((Dir + "/" + name + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Taken before the fork, so that the child can tell whether its parent is still the same.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    if (out >= 0) close(out);
    if (pid > 0) Children.push_back({name, pid});
    return pid;
  }
  if (asNobody && getuid() == 0) {
    // The user goes last: once root is given up, the process may no longer change its groups.
    if (setgroups(0, nullptr) != 0 || setresgid(kNobodyGroup, kNobodyGroup, kNobodyGroup) != 0 ||
        setresuid(kNobodyUser, kNobodyUser, kNobodyUser) != 0) {
      _exit(126);
    }
  }
  // After the change of user, which clears it: the child dies with the test.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the test died before the prctl call, no death signal would come any more; a changed parent
  // shows that case.
  if (getppid() != parent) _exit(125);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing >= 0) dup2(nothing, STDIN_FILENO);
  // Keeps the test's other descriptors, such as the read end of StartBus's pipe, out of the
  // program. The log and /dev/null live on as 0 to 2, and a keepFd of -1 matches nothing.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keepFd) close(fd);
  }
  execvpe(argv[0], argv.data(), envp.data());
  // Reached only when the exec fails. _exit skips the exit handlers and stdio buffers copied from
  // the test, which exit would run and flush a second time.
  _exit(127);
}

void HeadlessSession::End(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    for (Child& c : Children) {
      if (c.Name == name && c.Pid > 0) {
        StopChild(c.Pid);
        // The system may give the number to another process later, so neither End nor Freeze may
        // signal it again. The entry itself stays, and Logs still shows the program's output.
        c.Pid = -1;
      }
    }
  }
}

void HeadlessSession::Freeze(const std::string& name, bool frozen) {
  for (const Child& c : Children) {
    if (c.Name == name && c.Pid > 0) kill(c.Pid, frozen ? SIGSTOP : SIGCONT);
  }
}

bool HeadlessSession::WaitForName(const std::string& busName, int seconds) const {
  // NameHasOwner only looks; a call to the name itself could make the bus start the service. A
  // failed dbus-send counts as "not yet".
  const std::string command = "dbus-send --bus='" + BusAddress +
                              "' --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                              "org.freedesktop.DBus.NameHasOwner string:" +
                              busName;
  return WaitFor(
      [&] {
        std::string answer;
        return RunCommand(command, answer) && answer.find("true") != std::string::npos;
      },
      seconds);
}

HeadlessSession::~HeadlessSession() {
  // The rig has ended its own programs in its order; what is left of the
  // session's, then XWayland, the permission store and whatever else the
  // programs left behind, which came to this process when their parents
  // ended. The bus goes last: everything else talks on it.
  End({"wireplumber", "pipewire"});
  // Ending a process hands its children to this one, where the next round finds them. Each round
  // takes every direct child of the test but the bus, also those not started by Spawn.
  for (int round = 0; round < 3; ++round) {
    for (pid_t pid : OwnChildren()) {
      bool ours = true;
      for (const Child& c : Children) ours &= c.Pid != pid || c.Name != "dbus-daemon";
      if (ours) StopChild(pid);
    }
  }
  End("dbus-daemon");
  if (!Dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }
}

// Changes this process itself, for libraries that read the variables later. HOME stays as it was,
// unlike in SessionEnvironment.
void HeadlessSession::Enter() const {
  setenv("XDG_RUNTIME_DIR", RuntimeDir.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", BusAddress.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
}

std::string HeadlessSession::Logs() const {
  std::string text;
  for (const Child& c : Children) {
    std::string log = ReadFile(Dir + "/" + c.Name + ".log");
    // Keeps the end, where a failure usually shows: of 4000 bytes, those from 2500 on.
    if (log.size() > 1500) log = "..." + log.substr(log.size() - 1500);
    if (!log.empty()) text += "\n--- " + c.Name + ":\n" + log;
  }
  return text;
}

}  // namespace brisklet::test
