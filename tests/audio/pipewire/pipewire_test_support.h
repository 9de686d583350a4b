#pragma once

// What the tests against a real, private PipeWire share: re-running the test binary inside the
// server that with_pipewire.sh starts, child processes such as pw-play, and tone files for them.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace quor::test {

// Re-runs this binary through the wrapper script (once, before anything else starts); returns
// false inside the wrapper. Call it from a namespace-scope initialiser.
bool reexecInsidePrivatePipeWire(const char* wrapperScript);

// A process of its own, ended (and reaped) when the test is done with it. Its standard output
// goes to `output` when one is given.
class Child {
 public:
  explicit Child(std::vector<std::string> args, const QString& output = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_ = -1;
};

// A 48 kHz stereo 16-bit WAV of a sine tone, written as `name` into `dir`.
QString writeToneWav(const QTemporaryDir& dir, const QString& name, double frequency,
                     double amplitude, double seconds);

// Makes `node` the default sink with wpctl and waits with `taken` (it returns whether the change
// arrived in its time), asking again while it did not: on a loaded machine one request can be lost
// between wpctl and WirePlumber, which wpctl's exit code does not show.
template <typename Taken>
bool setDefaultSink(std::uint32_t node, Taken taken) {
  const std::string command = "wpctl set-default " + std::to_string(node);
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (std::system(command.c_str()) == 0 && taken()) {
      return true;
    }
  }
  return false;
}

// Sign changes per second of 16 kHz mono 16-bit samples: twice a tone's frequency.
double crossingsPerSecond(const QByteArray& pcm);

}  // namespace quor::test
