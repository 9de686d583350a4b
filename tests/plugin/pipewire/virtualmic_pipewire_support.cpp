/*
 * Runs programs, polls for their effects and measures what they recorded. The polling loops look
 * first and check the deadline afterwards, so a condition already met succeeds even with a zero
 * limit. recordedMoreThan reads the whole WAV again through readWavLeft on each call, so its
 * answer can change while a recorder is still writing; toneEndedIn and measureTone work on samples
 * already read, and measureTone takes them to be at 48 kHz.
 */
#include "tests/plugin/pipewire/virtualmic_pipewire_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace quor::test {

bool restartPipeWire() {
  const char* script = std::getenv("QUOR_PIPEWIRE_SCRIPT");
  if (script == nullptr) return false;
  return std::system((std::string("sh '") + script + "' --restart").c_str()) == 0;
}

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool waitForNode(const std::string& name, bool present, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The closing quote ends the match where the name ends: without it, waiting for the source would
  // also accept a node with the same name plus a ".sink" suffix.
  const std::string needle = "node.name = \"" + name + "\"";
  while (true) {
    const bool found =
        commandOutput("pw-cli ls Node 2>/dev/null").find(needle) != std::string::npos;
    if (found == present) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int runToEnd(std::vector<std::string> args, std::chrono::milliseconds limit,
             const std::vector<std::string>& environment) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when exec failed. _Exit skips the exit handlers and stdio buffers copied from
    // the parent; 127 is the shell's code for a command not found.
    std::_Exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Walks the RIFF chunks up to the data chunk. A missing, short or non-RIFF file gives an empty
// vector, so callers can poll before the recorder has written anything.
std::vector<float> readWavLeft(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<float> left;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return left;
  auto u16 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8;
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::uint32_t format = 0, channels = 0, bits = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    std::size_t size = u32(at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      format = u16(body);
      channels = u16(body + 2);
      bits = u16(body + 14);
      // WAVE_FORMAT_EXTENSIBLE keeps the real format code in the first two bytes of its subformat
      // field, 24 bytes into the chunk.
      if (format == 0xFFFE && body + 26 <= bytes.size()) format = u16(body + 24);
    } else if (id == "data" && channels != 0 && bits != 0) {
      // pw-record stopped by a signal may leave the size unset.
      if (size == 0 || size == 0xFFFFFFFF || body + size > bytes.size()) size = bytes.size() - body;
      const std::size_t frameBytes = std::size_t(channels) * bits / 8;
      // Takes the first channel's sample at each frame start: stereo float steps 2 * 32 / 8 = 8
      // bytes. An incomplete last frame is left out.
      for (std::size_t p = body; p + frameBytes <= body + size; p += frameBytes) {
        if (format == 3 && bits == 32) {
          float v;
          std::memcpy(&v, bytes.data() + p, 4);
          left.push_back(v);
        } else if (bits == 16) {
          left.push_back(float(std::int16_t(u16(p))) / 32768.0F);
        } else if (bits == 32) {
          left.push_back(float(double(std::int32_t(u32(p))) / 2147483648.0));
        }
      }
      return left;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 6.
    at = body + size + (size & 1);
  }
  return left;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool recordedMoreThan(const std::string& path, std::size_t frames) {
  return readWavLeft(path).size() > frames;
}

bool toneEndedIn(const std::vector<float>& samples, std::size_t quietFrames) {
  const auto loud =
      std::find_if(samples.rbegin(), samples.rend(), [](float v) { return std::abs(v) > 0.05F; });
  // Nothing loud yet means the tone has not arrived, which must not pass for its end.
  if (loud == samples.rend()) return false;
  return std::size_t(loud - samples.rbegin()) >= quietFrames;
}

namespace {

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values, not their mean.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

ToneMeasure measureTone(const std::vector<float>& samples) {
  ToneMeasure m;
  std::size_t first = samples.size(), last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float v = std::abs(samples[i]);
    m.peak = std::max(m.peak, double(v));
    // A sine falls below this around its zero crossings, so one second at amplitude 0.5 counts
    // about 45000 loud frames, not 48000.
    if (v > 0.05F) {
      ++m.loudFrames;
      first = std::min(first, i);
      last = i;
    }
  }
  // Cutting 4800 frames from each end has to leave at least 4800, ten windows; a shorter span
  // returns with rms and frequency still 0.
  if (m.loudFrames == 0 || last < first + 9600 + 4800) return m;
  // Without real-time scheduling a loaded machine drops or delays audio here and there on the way
  // (the players and the recorder are ordinary processes). Medians of short measures keep such a
  // glitch to the one period or window it falls in: the level of 10 ms windows, the frequency of
  // single periods between upward zero crossings.
  const std::size_t begin = first + 4800, end = last - 4800;
  constexpr std::size_t kWindow = 480;
  std::vector<double> levels;
  for (std::size_t at = begin; at + kWindow <= end; at += kWindow) {
    double sum = 0;
    for (std::size_t i = at; i < at + kWindow; ++i) sum += double(samples[i]) * samples[i];
    levels.push_back(std::sqrt(sum / double(kWindow)));
  }
  std::vector<double> periods;
  double previous = -1;
  for (std::size_t i = begin; i < end; ++i) {
    // With -0.03 at frame 100 and 0.01 at 101, the crossing lies at 100 + 0.03 / 0.04 = 100.75.
    if (samples[i] < 0 && samples[i + 1] >= 0) {
      // Where the line between the two samples meets zero: finer than whole samples.
      const double at = double(i) + samples[i] / double(samples[i] - samples[i + 1]);
      if (previous >= 0) periods.push_back(at - previous);
      previous = at;
    }
  }
  m.rms = median(levels);
  // Fewer than two crossings leave no period and a median of 0, which must not become a divisor.
  if (const double period = median(periods); period > 0) m.frequency = 48000 / period;
  return m;
}

}  // namespace quor::test
