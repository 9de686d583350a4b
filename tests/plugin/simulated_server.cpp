/*
 * Steps one plug-in device through IO cycles by hand, playing the host's part. Construction takes
 * the driver's first device and starts IO, so cycle() can follow at once; clock_ holds the sample
 * time of the next write and moves on by the frame count after each cycle. clients_ remembers who
 * was added, so that destruction can take them off the device again.
 */
#include "tests/plugin/simulated_server.h"

#include "plugin/quor_virtualmic_entry.h"

#include <algorithm>

namespace quor::test {

kit::Driver* SimulatedServer::LoadDriver() {
  return kit::Driver::FromReference(
      QuorVirtualMicEntryPoint(nullptr, &kit::kAudioServerPlugInTypeUuid));
}

SimulatedServer::SimulatedServer(std::int64_t ioOffset) : ioOffset_(ioOffset) {
  device_ = LoadDriver()->GetPlugin().GetDevices().at(0);
  startIO();
}

SimulatedServer::~SimulatedServer() {
  // The driver outlives this object, so clients left registered or IO left running would carry
  // over into the next server built on it.
  for (const auto& client : clients_) device_->RemoveClient(client);
  stopIO();
}

std::shared_ptr<kit::Client> SimulatedServer::addClient(const std::string& bundleId) {
  return addClient(nextClientId_++, bundleId);
}

std::shared_ptr<kit::Client> SimulatedServer::addClient(std::uint32_t clientId,
                                                        const std::string& bundleId) {
  auto client = device_->AddClient({.clientId = clientId, .processId = 4242, .bundleId = bundleId});
  clients_.push_back(client);
  return client;
}

void SimulatedServer::removeClient(const std::shared_ptr<kit::Client>& client) {
  device_->RemoveClient(client);
  std::erase(clients_, client);
}

void SimulatedServer::startIO() {
  if (running_) return;
  running_ = true;
  clock_ = 0;
  device_->StartIO();
}

void SimulatedServer::stopIO() {
  if (!running_) return;
  running_ = false;
  device_->StopIO();
}

std::vector<std::vector<float>> SimulatedServer::cycle(
    std::uint32_t frameCount, std::vector<Output> outputs,
    const std::vector<std::shared_ptr<kit::Client>>& readers) {
  std::vector<std::vector<float>> reads;
  for (const auto& reader : readers) {
    // The odd fill value shows up in a comparison if ReadInput leaves a sample untouched; zeros
    // would pass for silence.
    std::vector<float> frames(std::size_t(frameCount) * 2, 12345.0F);
    device_->ReadInput(reader, double(clock_ - ioOffset_), frames.data(), frameCount);
    reads.push_back(std::move(frames));
  }
  for (auto& output : outputs) {
    output.frames.resize(std::size_t(frameCount) * output.channels);
    device_->WriteOutput(output.client, double(clock_), output.frames.data(), frameCount,
                         output.channels);
  }
  clock_ += frameCount;
  return reads;
}

std::vector<float> rampFrames(std::int64_t startTime, std::uint32_t frameCount, float level) {
  std::vector<float> frames(std::size_t(frameCount) * 2);
  for (std::uint32_t i = 0; i < frameCount; ++i) {
    // The + 1 keeps time 0 audible: at level 1e-5 it gives 0.00001, and time 99999 gives 1.0
    // before the ramp starts over.
    const float value = level * float((startTime + i) % 100000 + 1);
    frames[2 * i] = value;
    frames[2 * i + 1] = -value;
  }
  return frames;
}

}  // namespace quor::test
