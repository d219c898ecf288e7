#include "tools/brisklet-mvi/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace brisklet {

namespace {

// The temporary files being written, where a signal handler can find them:
// render writes a GIF and one PNG at a time.
struct TemporarySlot {
  std::array<char, 4096> Path{};
  volatile sig_atomic_t Used = 0;
};
TemporarySlot gTemporary[4];

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RememberTemporary(const std::string& path) {
  for (TemporarySlot& slot : gTemporary) {
    if (slot.Used || path.size() >= slot.Path.size()) continue;
    std::memcpy(slot.Path.data(), path.c_str(), path.size() + 1);
    slot.Used = 1;
    return;
  }
}

void ForgetTemporary(const std::string& path) {
  for (TemporarySlot& slot : gTemporary) {
    if (slot.Used && path == slot.Path.data()) slot.Used = 0;
  }
}

extern "C" void RemoveTemporariesAndExit(int signal) {
  for (TemporarySlot& slot : gTemporary) {
    if (slot.Used) ::unlink(slot.Path.data());
  }
  ::_exit(128 + signal);
}

}  // namespace

void RemoveTemporaryFilesOnSignal() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndExit;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Abandon() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    ForgetTemporary(temporary_);
  }
  temporary_.clear();
}

Result<> OutputFile::Open(const std::string& path) {
  Abandon();
  path_ = target_ = path;
  handle_ = -1;
  auto problem = [&](const char* why) { return Failure{path + ": " + why}; };
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return problem("it is a folder");
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A device or a pipe is written straight; a pipe once a program reads it.
    handle_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (handle_ < 0) return problem(std::strerror(errno));
    return {};
  }
  // Through a link the file it points at is replaced, not the link.
  std::error_code ec;
  const std::filesystem::path linked = std::filesystem::canonical(path, ec);
  if (!ec) target_ = linked.string();
  std::string name = target_ + ".XXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  // A signal waits until the file is both made and remembered, so that the
  // handler never misses one.
  sigset_t stops, before;
  sigemptyset(&stops);
  for (const int signal : kStopSignals) sigaddset(&stops, signal);
  ::pthread_sigmask(SIG_BLOCK, &stops, &before);
  handle_ = ::mkstemp(pattern.data());
  const int why = errno;
  if (handle_ >= 0) {
    temporary_ = pattern.data();
    RememberTemporary(temporary_);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (handle_ < 0) return problem(std::strerror(why));
  // mkstemp makes the file readable by its owner only; the umask decides, as
  // for any other output.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(handle_, 0666 & ~mask);
  return {};
}

Result<> OutputFile::Write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(handle_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int why = n < 0 ? errno : ENOSPC;
      return Failure{path_ + ": " + std::strerror(why)};
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return {};
}

Result<> OutputFile::Finish() {
  const int handle = std::exchange(handle_, -1);
  if (handle >= 0 && ::close(handle) != 0) {
    Failure why{path_ + ": " + std::strerror(errno)};
    Abandon();
    return why;
  }
  if (temporary_.empty()) return {};
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Failure why{path_ + ": " + std::strerror(errno)};
    Abandon();
    return why;
  }
  ForgetTemporary(temporary_);
  temporary_.clear();
  return {};
}

}  // namespace brisklet
