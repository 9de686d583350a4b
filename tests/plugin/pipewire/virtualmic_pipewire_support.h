#pragma once

// What the virtual-microphone tests on a real, private PipeWire share: restarting the server,
// waiting for nodes, running programs to their end, and measuring the WAV files pw-record made.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quor::test {

// Restarts the private server (and its session manager) that with_pipewire.sh started.
bool restartPipeWire();

// The output of a shell command.
std::string commandOutput(const std::string& command);

// Whether a node of that name exists, waiting up to `limit` for the answer to become `present`.
bool waitForNode(const std::string& name, bool present,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs a program to its end, killing it after `limit`; returns its exit status or -1.
int runToEnd(std::vector<std::string> args,
             std::chrono::milliseconds limit = std::chrono::seconds(20),
             const std::vector<std::string>& environment = {});

// The left channel of a 16/32-bit integer or 32-bit float WAV, as floats in [-1, 1].
std::vector<float> readWavLeft(const std::string& path);

// Whether `done` holds, checked every 50 ms for at most `limit`: only a real fault reaches it.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

// Whether a recording holds more than `frames` frames: pw-record is linked and running.
bool recordedMoreThan(const std::string& path, std::size_t frames);

// Whether a recording holds a tone and, after its last loud frame, `quietFrames` more: all of
// the tone reached the recorder, however late the machine ran it.
bool toneEndedIn(const std::vector<float>& samples, std::size_t quietFrames = 4800);

struct ToneMeasure {
  std::size_t loudFrames = 0;  // frames above 0.05
  double rms = 0;              // over the loud span less 100 ms at each end, gaps left out
  double frequency = 0;        // from upward zero crossings over the same stretches
  double peak = 0;             // over everything
};
ToneMeasure measureTone(const std::vector<float>& samples);

}  // namespace quor::test
