/*
 * Replaces the test process with a run of the same binary under a wrapper script, starts and ends
 * helper programs, and makes and measures tones. The re-run has to come first, since exec discards
 * whatever the process has built up. Tones are written to disk as WAV so that a child process can
 * open them by path, while the crossing count works on samples in memory.
 */
#include "tests/audio/pipewire/pipewire_test_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>

namespace quor::test {

bool reexecInsidePrivatePipeWire(const char* wrapperScript) {
  // Ends the recursion: a process that finds the variable set carries on instead of calling exec
  // again.
  if (std::getenv("QUOR_TEST_PIPEWIRE") != nullptr) return false;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return false;
  // readlink adds no terminator, which is why one byte of the buffer was held back.
  exe[n] = '\0';
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
  std::vector<char*> argv{const_cast<char*>("/bin/sh"), const_cast<char*>(wrapperScript), exe};
  // Starts at 1 because `exe` already stands in for argv[0]; test flags such as filters survive
  // the re-run. The pointers refer into `args`, which must stay unchanged until execv.
  for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
  argv.push_back(nullptr);
  execv("/bin/sh", argv.data());
  std::perror("cannot run the PipeWire wrapper");
  std::_Exit(1);
}

Child::Child(std::vector<std::string> args, const QString& output) {
  pid_ = fork();
  if (pid_ == 0) {
    if (!output.isEmpty()) {
      FILE* file = std::fopen(output.toLocal8Bit().constData(), "wb");
      // Runs in the child only, so the parent keeps its own standard output; the duplicated
      // descriptor stays open across exec.
      if (file != nullptr) dup2(fileno(file), STDOUT_FILENO);
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::_Exit(127);
  }
}

Child::~Child() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Allows about 2 s (100 polls of 20 ms) for a normal exit before SIGKILL; either way waitpid
  // reaps the child.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

QString writeToneWav(const QTemporaryDir& dir, const QString& name, double frequency,
                     double amplitude, double seconds) {
  const int frames = int(48000 * seconds);
  QByteArray data;
  data.reserve(frames * 4);
  for (int i = 0; i < frames; ++i) {
    const auto sample = std::int16_t(
        std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * i / 48000)));
    for (int channel = 0; channel < 2; ++channel) {
      data.append(char(sample & 0xff));
      data.append(char((sample >> 8) & 0xff));
    }
  }
  auto le32 = [](std::uint32_t v) {
    const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
  };
  auto le16 = [](std::uint16_t v) {
    const char bytes[] = {char(v), char(v >> 8)};
    return QByteArray(bytes, 2);
  };
  // The RIFF size counts the 36 header bytes after it plus the data: one second is 192000 data
  // bytes, so 192036.
  const QByteArray wav = "RIFF" + le32(std::uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) +
                         le16(1) + le16(2) + le32(48000) + le32(48000 * 4) + le16(4) + le16(16) +
                         "data" + le32(std::uint32_t(data.size())) + data;
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(wav);
  return path;
}

double crossingsPerSecond(const QByteArray& pcm) {
  const auto n = pcm.size() / 2;
  int changes = 0;
  std::int16_t previous = 0;
  for (qsizetype i = 0; i < n; ++i) {
    std::int16_t s = 0;
    std::memcpy(&s, pcm.constData() + 2 * i, 2);
    // Zero counts as positive, so a sample of exactly 0 adds no extra change.
    if (i > 0 && ((s >= 0) != (previous >= 0))) ++changes;
    previous = s;
  }
  return changes * 16000.0 / double(n);
}

}  // namespace quor::test
