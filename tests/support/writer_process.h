#pragma once

// A running services_store_writer and the numbers it has acknowledged so far; shared by the kill
// test and the kill benchmark, which must judge the same writer the same way.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

class WriterProcess {
 public:
  WriterProcess(const std::string& program, const std::filesystem::path& file) {
    const std::string fileArg = file.string();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      dup2(fds[1], STDOUT_FILENO);
      char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(fileArg.c_str()), nullptr};
      execv(program.c_str(), argv);
      _exit(127);
    }
    close(fds[1]);
    readFd = fds[0];
  }

  ~WriterProcess() {
    if (pid > 0) KillAndReap();
    if (readFd >= 0) close(readFd);
  }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  bool Started() const { return pid > 0 && readFd >= 0; }

  // False if the writer stopped or took longer than timeout to save its first value.
  bool AwaitFirstAcknowledgement(std::chrono::milliseconds timeout) {
    Collect(std::chrono::steady_clock::now() + timeout, true);
    return lastAcknowledged.has_value();
  }

  // Collects acknowledgements until the deadline, then kills the writer and collects what it had
  // already sent: a number in the pipe was acknowledged even if the writer died right after.
  int KillAt(std::chrono::steady_clock::time_point deadline) {
    Collect(deadline, false);
    const int status = KillAndReap();
    Drain(true);
    return status;
  }

  std::optional<long long> lastAcknowledged;

 private:
  int KillAndReap() {
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return status;
  }

  void Collect(std::chrono::steady_clock::time_point deadline, bool untilFirst) {
    for (auto now = std::chrono::steady_clock::now(); now < deadline && !(untilFirst && lastAcknowledged);
         now = std::chrono::steady_clock::now()) {
      pollfd readable{readFd, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
      if (poll(&readable, 1, static_cast<int>((left + 999) / 1000)) > 0 && !Drain(false)) return;
    }
  }

  // Returns false at end of file.
  bool Drain(bool untilEof) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(readFd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        lastAcknowledged = std::stoll(pending.substr(0, end));
      }
      if (!untilEof) return true;
    }
  }

  pid_t pid = -1;
  int readFd = -1;
  std::string pending;
};

}  // namespace testing_support
