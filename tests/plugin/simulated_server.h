#pragma once

// A simulated audio server for the plug-in: it loads the driver through its factory, adds and
// removes clients, starts and stops IO (its clock restarts at sample time 0 when IO starts from
// none running) and runs IO cycles of any size. In a cycle every reader first reads the input at
// the clock minus the IO offset, then every writer writes its output at the clock, as a server
// with mixing off hands each client's output over on its own. Deterministic; no real time.

#include "plugin/kit/kit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quor::test {

class SimulatedServer {
 public:
  explicit SimulatedServer(std::int64_t ioOffset = 4096);
  ~SimulatedServer();
  SimulatedServer(const SimulatedServer&) = delete;
  SimulatedServer& operator=(const SimulatedServer&) = delete;

  static kit::Driver* LoadDriver();
  kit::Device& device() const { return *device_; }

  std::shared_ptr<kit::Client> addClient(const std::string& bundleId);
  std::shared_ptr<kit::Client> addClient(std::uint32_t clientId, const std::string& bundleId);
  void removeClient(const std::shared_ptr<kit::Client>& client);

  void startIO();
  void stopIO();

  struct Output {
    std::shared_ptr<kit::Client> client;
    std::vector<float> frames;  // interleaved
    std::uint32_t channels = 2;
  };
  // One cycle of `frameCount` frames; returns what each reader read (interleaved stereo).
  std::vector<std::vector<float>> cycle(std::uint32_t frameCount, std::vector<Output> outputs,
                                        const std::vector<std::shared_ptr<kit::Client>>& readers);

  std::int64_t clock() const { return clock_; }
  std::int64_t ioOffset() const { return ioOffset_; }

 private:
  std::shared_ptr<kit::Device> device_;
  std::vector<std::shared_ptr<kit::Client>> clients_;
  std::uint32_t nextClientId_ = 100;
  std::int64_t clock_ = 0;
  std::int64_t ioOffset_;
  bool running_ = false;
};

// Interleaved stereo frames whose left sample is `level` times a ramp of the sample time and
// whose right sample is its negative, so that any frame shows where it came from.
std::vector<float> rampFrames(std::int64_t startTime, std::uint32_t frameCount,
                              float level = 1e-5F);

}  // namespace quor::test
