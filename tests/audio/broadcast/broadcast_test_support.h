#pragma once

// What the broadcast link's tests share: a shell command run as a process of its own (socat as
// the other end of the socket), byte files for it, and a reader that collects a stream's values
// on the test's event loop.

#include "core/async/async_stream.h"
#include "core/async/task.h"
#include "tests/support/log_capture.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace quor::test {

// `sh -c command` in a process group of its own; ended with the whole group when dropped.
class ShellPeer {
 public:
  explicit ShellPeer(const std::string& command) {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~ShellPeer() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ShellPeer(const ShellPeer&) = delete;
  ShellPeer& operator=(const ShellPeer&) = delete;

  // The shell's exit status once it has ended; waits for it.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

inline QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends the file's bytes, waits `holdSeconds`, then closes; what the other end sends is written
// to `output` when one is given.
inline std::string socatSending(const QString& socket, const QString& file, double holdSeconds,
                                const QString& output = {}) {
  std::string command = "{ cat '" + file.toStdString() + "'; sleep " + std::to_string(holdSeconds) +
                        "; } | socat -t 0.2 - UNIX-CONNECT:'" + socket.toStdString() + "'";
  command += output.isEmpty() ? " > /dev/null" : " > '" + output.toStdString() + "'";
  return command;
}

template <typename T>
struct Collected {
  std::vector<T> values;
  bool ended = false;
};

// Reads the stream on this thread's event loop into the shared record until it ends.
template <typename T>
TaskHandle collect(AsyncStream<T>& stream, std::shared_ptr<Collected<T>> into) {
  return TaskHandle::start([stream = &stream, into](CancellationToken token) -> QCoro::Task<void> {
    for (;;) {
      auto value = co_await stream->next(token);
      if (!value) break;
      into->values.push_back(std::move(*value));
    }
    into->ended = true;
  });
}

}  // namespace quor::test
