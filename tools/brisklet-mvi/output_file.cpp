// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/output_file.h"

#include <fcntl.h>
#include <limits.h>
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

// Stop signals wait while a file is made or filled, so that they find it
// either remembered or whole.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : kStopSignals) sigaddset(&stops, signal);
    ::pthread_sigmask(SIG_BLOCK, &stops, &before_);
  }
  ~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

constexpr char kTemporarySuffix[] = ".XXXXXX";

// The mkstemp pattern of a temporary file beside target: target's name and
// the suffix, the name cut (between characters) where both would not fit
// the folder's longest name.
std::string TemporaryPattern(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  const size_t suffix = sizeof kTemporarySuffix - 1;
  if (name.size() + suffix > static_cast<size_t>(longest)) {
    size_t keep = static_cast<size_t>(longest) - suffix;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  return (slash == std::string::npos ? "" : folder) + name + kTemporarySuffix;
}

// The mode the file at target gets: a replaced file keeps its own, a new one
// what the umask leaves, as for any other output.
mode_t ModeFor(const std::string& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes all the bytes at offset 0; the system's reason on failure.
int WriteAllAtStart(int handle, const uint8_t* bytes, size_t count) {
  off_t at = 0;
  while (count > 0) {
    const ssize_t n = ::pwrite(handle, bytes, count, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    bytes += n, at += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

// Puts the bytes into the open file in place of what it held; on failure the
// file is as it was or empty, and the system's reason is returned.
int FillInPlace(int handle, const uint8_t* bytes, size_t count) {
  // Room for all of it first: a full disk or the file size limit then fails
  // before the old contents are touched.
  if (count > 0 && ::fallocate(handle, 0, 0, static_cast<off_t>(count)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return errno;
  }
  int why = WriteAllAtStart(handle, bytes, count);
  if (why == 0 && ::ftruncate(handle, static_cast<off_t>(count)) != 0) why = errno;
  if (why != 0) (void)::ftruncate(handle, 0);
  return why;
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
  const std::string name = TemporaryPattern(target_);
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  const mode_t mode = ModeFor(target_);
  int why = 0;
  {
    // A signal waits until the file is both made and remembered, so that the
    // handler never misses one.
    const StopSignalsHeld held;
    handle_ = ::mkstemp(pattern.data());
    why = errno;
    if (handle_ >= 0) {
      temporary_ = pattern.data();
      RememberTemporary(temporary_);
    }
  }
  if (handle_ < 0) return problem(std::strerror(why));
  // mkstemp makes the file readable by its owner only.
  (void)::fchmod(handle_, mode);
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

Result<> WriteFileInPlace(const std::string& path, const uint8_t* bytes, size_t count) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    OutputFile output;
    if (Result<> opened = output.Open(path); !opened) return opened;
    if (Result<> written = output.Write(bytes, count); !written) return written;
    return output.Finish();
  }
  const int handle = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (handle < 0) return Failure{path + ": " + std::strerror(errno)};
  int why = 0;
  {
    const StopSignalsHeld held;
    why = FillInPlace(handle, bytes, count);
  }
  if (::close(handle) != 0 && why == 0) why = errno;
  if (why != 0) return Failure{path + ": " + std::strerror(why)};
  return {};
}

}  // namespace brisklet
