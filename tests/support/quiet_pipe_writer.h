// SPDX-License-Identifier: GPL-3.0-or-later
// A program that writes into a named pipe and then goes quiet: it opens the
// pipe for writing once a reader has opened it, writes its bytes (failing if
// that reader has gone), and holds
// the pipe open without writing more until Close. A reader then waits in
// read() for bytes that do not come. Runs on a thread of its own; the bytes
// should fit into the pipe (64 KiB) unless the reader takes them all.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brisklet::test {

class QuietPipeWriter {
 public:
  QuietPipeWriter(std::string pipe, std::vector<uint8_t> bytes)
      : pipe_(std::move(pipe)), bytes_(std::move(bytes)), thread_([this] { Run(); }) {}
  ~QuietPipeWriter() { Close(); }
  QuietPipeWriter(const QuietPipeWriter&) = delete;
  QuietPipeWriter& operator=(const QuietPipeWriter&) = delete;

  // Whether a reader has opened the pipe and all the bytes are in it.
  bool Written() const { return written_; }

  // The writer closes the pipe, and the reader reads its end; one still
  // waiting for a reader is let go first.
  void Close() {
    closing_ = true;
    while (!done_) {
      const int reader = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (reader >= 0) ::close(reader);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    // A reader that has gone makes the write fail, instead of SIGPIPE ending the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int handle = ::open(pipe_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
    if (handle >= 0) {
      // A moment before the first write, as a program that has just started
      // takes: a reader that only looked in has gone by then.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      size_t at = 0;
      while (at < bytes_.size() && !closing_) {
        const ssize_t n = ::write(handle, bytes_.data() + at, bytes_.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      written_ = at == bytes_.size();
      while (!closing_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::close(handle);
    }
    done_ = true;
  }

  std::string pipe_;
  std::vector<uint8_t> bytes_;
  std::atomic<bool> closing_{false}, written_{false}, done_{false};
  std::thread thread_;  // last, so that it starts once the rest is ready
};

}  // namespace brisklet::test
