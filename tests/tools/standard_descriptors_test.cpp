// SPDX-License-Identifier: GPL-3.0-or-later
// The tools started with standard input, output or error closed (0<&-, 1>&-,
// 2>&-): what they open never becomes descriptor 0, 1 or 2, so a message is
// never written into a movie, nor a movie read as standard input. Each runs
// on a named pipe that the test feeds, so that it stays in the middle of its
// work, its files open, while the test looks at its descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace brisklet {
namespace {

// TEST_TMP/Suite.Name followed by suffix.
std::string TestFile(const std::string& suffix) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(TEST_TMP) + "/" + test->test_suite_name() + "." + test->name() + suffix;
}

int64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A tool reading a named pipe, with the given standard descriptors closed
// and the others on a log file. Killed and reaped if the test ends early.
class ToolOnAPipe {
 public:
  ToolOnAPipe(std::vector<std::string> args, const std::vector<int>& closed)
      : pipe_(TestFile(".pipe")) {
    std::remove(pipe_.c_str());
    if (::mkfifo(pipe_.c_str(), 0600) != 0) return;
    for (std::string& arg : args) {
      if (arg == "PIPE") arg = pipe_;
    }
    const std::string log = TestFile(".log");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int logged = ::open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(logged, fd);
      ::close(logged);
      for (const int fd : closed) ::close(fd);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    oldPipe_ = std::signal(SIGPIPE, SIG_IGN);
  }
  ~ToolOnAPipe() {
    CloseFeed();
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::signal(SIGPIPE, oldPipe_);
    std::remove(pipe_.c_str());
    std::remove(TestFile(".log").c_str());
  }

  // Opens the pipe for writing once the tool has opened it for reading.
  bool OpenFeed() {
    while (pid_ > 0 && feed_ < 0 && !Ended()) {
      feed_ = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
      if (feed_ < 0) ::usleep(1000);  // ENXIO: no reader yet
    }
    return feed_ >= 0 && ::fcntl(feed_, F_SETFL, 0) == 0;
  }
  void Feed(const std::vector<uint8_t>& bytes) {
    if (feed_ >= 0) (void)!::write(feed_, bytes.data(), bytes.size());
  }
  void CloseFeed() {
    if (feed_ >= 0) ::close(feed_);
    feed_ = -1;
  }
  // Until the tool has path open (and it holds at least size bytes); false
  // if the tool ended first.
  bool WaitUntilItHolds(const std::string& path, int64_t size = 0) {
    while (!Holds(path) || FileSize(path) < size) {
      if (Ended()) return false;
      ::usleep(1000);
    }
    return true;
  }
  // What the tool's descriptor fd is open on.
  std::string Link(int fd) const {
    std::error_code ec;
    return std::filesystem::read_symlink(ProcFd() / std::to_string(fd), ec).string();
  }
  int Wait() {
    CloseFeed();
    if (!reaped_) ::waitpid(pid_, &status_, 0);
    reaped_ = true;
    return status_;
  }
  const std::string& Pipe() const { return pipe_; }

 private:
  std::filesystem::path ProcFd() const { return "/proc/" + std::to_string(pid_) + "/fd"; }
  bool Holds(const std::string& path) const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ProcFd(), ec)) {
      if (std::filesystem::read_symlink(entry.path(), ec) == path) return true;
    }
    return false;
  }
  bool Ended() {
    if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  std::string pipe_;
  pid_t pid_ = -1;
  int feed_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  void (*oldPipe_)(int) = SIG_DFL;
};

const std::vector<std::vector<int>> kClosedCases = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};

constexpr size_t kFrameBytes = 40 * 40 * 3;
constexpr int64_t kOneRecordMovie = 16 + 4 + 4 * 5 * 40;  // one 40 by 40 record

// The converter in mid-movie: the pipe and the movie are open, one record written.
TEST(ClosedStandardDescriptors, ConverterKeepsThemOffItsFiles) {
  const std::string movie = TestFile(".mvi");
  for (const std::vector<int>& closed : kClosedCases) {
    SCOPED_TRACE("closed " + testing::PrintToString(closed));
    std::remove(movie.c_str());
    ToolOnAPipe tool({BRISKLET_CONVERT, "--raw", "--width", "40", "--height", "40", "--dither",
                      "none", "PIPE", movie},
                     closed);
    ASSERT_TRUE(tool.OpenFeed());
    tool.Feed(std::vector<uint8_t>(2 * kFrameBytes, 90));
    tool.Feed(std::vector<uint8_t>(1000, 200));  // part of a third picture: it waits for more
    ASSERT_TRUE(tool.WaitUntilItHolds(movie, kOneRecordMovie));
    for (int fd = 0; fd <= 2; ++fd) {
      EXPECT_NE(tool.Link(fd), movie) << fd;
      EXPECT_NE(tool.Link(fd), tool.Pipe()) << fd;
    }
    for (const int fd : closed) EXPECT_EQ(tool.Link(fd), "/dev/null") << fd;
    tool.Wait();
    EXPECT_EQ(FileSize(movie), kOneRecordMovie) << "the movie holds its record and nothing else";
  }
  std::remove(movie.c_str());
}

// brisklet-mvi reading a movie from a pipe, inside its first record.
TEST(ClosedStandardDescriptors, MovieToolKeepsThemOffItsFiles) {
  for (const std::vector<int>& closed : kClosedCases) {
    SCOPED_TRACE("closed " + testing::PrintToString(closed));
    ToolOnAPipe tool({BRISKLET_MVI, "info", "PIPE"}, closed);
    ASSERT_TRUE(tool.OpenFeed());
    tool.Feed({'B', 'R', 'K', 1, 40, 40, 18, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 40, 40});
    ASSERT_TRUE(tool.WaitUntilItHolds(tool.Pipe()));
    for (int fd = 0; fd <= 2; ++fd) EXPECT_NE(tool.Link(fd), tool.Pipe()) << fd;
    for (const int fd : closed) EXPECT_EQ(tool.Link(fd), "/dev/null") << fd;
    tool.Wait();
  }
}

}  // namespace
}  // namespace brisklet
