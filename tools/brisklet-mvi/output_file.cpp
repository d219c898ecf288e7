#include "tools/brisklet-mvi/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace brisklet {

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
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::string OutputFile::Open(const std::string& path) {
  Abandon();
  path_ = target_ = path;
  handle_ = -1;
  auto problem = [&](const char* why) { return path + ": " + why; };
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
  handle_ = ::mkstemp(pattern.data());
  if (handle_ < 0) return problem(std::strerror(errno));
  temporary_ = pattern.data();
  // mkstemp makes the file readable by its owner only; the umask decides, as
  // for any other output.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(handle_, 0666 & ~mask);
  return {};
}

std::string OutputFile::Finish() {
  handle_ = -1;
  if (temporary_.empty()) return {};
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const std::string why = path_ + ": " + std::strerror(errno);
    Abandon();
    return why;
  }
  temporary_.clear();
  return {};
}

}  // namespace brisklet
