// The virtual microphone: one 48 kHz stereo device whose output, written only by the
// application, is looped back to its input for any recording client.

#include "plugin/loopback_ring.h"
#include "plugin/quor_virtualmic_entry.h"
#include "plugin/virtualmic_contract.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace {

using namespace quor;

// Exact, case-sensitive match. The development ID counts only in builds that define
// QUOR_VIRTUALMIC_DEVELOPMENT; in any other build a client with that ID can still read, but its
// output is ignored.
bool IsAcceptedWriter(const std::string& bundleId) {
  if (bundleId == virtualmic::kReleaseWriterID) return true;
#ifdef QUOR_VIRTUALMIC_DEVELOPMENT
  if (bundleId == virtualmic::kDevelopmentWriterID) return true;
#endif
  return false;
}

// One object takes both roles, so the writers noted as clients come and go are the very ones
// checked during IO. Both sides share writers_, whose slots are atomic so that the real-time calls
// can look a client up without a lock.
class QuorVirtualMicHandler final : public kit::ControlRequestHandler,
                                    public kit::IORequestHandler {
 public:
  // The kit calls this only when IO starts from none running, so the IO thread is idle. A new
  // run must never be served what an earlier one left unread at the same sample times.
  int OnStartIO() override {
    ring_.Reset();
    return 0;
  }

  // Each client is returned, accepted writer or not, since any of them may read; only an accepted
  // one gets a slot. An id of 0 is never stored, because 0 marks a free slot.
  std::shared_ptr<kit::Client> OnAddClient(const kit::ClientInfo& info) override {
    auto client = std::make_shared<kit::Client>(info);
    if (!IsAcceptedWriter(client->GetBundleID())) return client;
    const std::uint32_t id = client->GetClientID();
    if (id == 0) return client;
    for (auto& slot : writers_) {
      std::uint32_t expected = 0;
      // Claims the first free slot in one atomic step, so two clients added at once cannot take
      // the same one. With all 64 taken the loop ends without a claim, and this client's output is
      // refused.
      if (slot.compare_exchange_strong(expected, id)) break;
    }
    return client;
  }

  void OnRemoveClient(std::shared_ptr<kit::Client> client) override {
    if (!client || client->GetClientID() == 0) return;
    // There is no break: each slot holding the id is freed, even if the id was added twice. A slot
    // with another id fails the exchange and keeps its value.
    for (auto& slot : writers_) {
      std::uint32_t expected = client->GetClientID();
      slot.compare_exchange_strong(expected, 0);
    }
  }

  // Real-time. Every reader gets the same audio; the client and stream are not consulted.
  void OnReadClientInput(const std::shared_ptr<kit::Client>& /*client*/,
                         const std::shared_ptr<kit::Stream>& /*stream*/, double /*zeroTimestamp*/,
                         double ioSampleTime, void* bytes, std::uint32_t byteCount) override {
    // A frame is two 4-byte floats, hence 8: a request of 4096 bytes reads 512 frames. The divisor
    // must change together with kChannelCount.
    ring_.Read(ioSampleTime, static_cast<float*>(bytes), byteCount / 8);
  }

  bool AcceptsClientOutput(const kit::Client& client) const override {
    return IsRegistered(client.GetClientID());
  }

  // Real-time.
  void OnWriteClientOutput(const std::shared_ptr<kit::Client>& client,
                           const std::shared_ptr<kit::Stream>& /*stream*/, double /*zeroTimestamp*/,
                           double ioSampleTime, const float* frames, std::uint32_t frameCount,
                           std::uint32_t channelCount) override {
    if (!client || channelCount != virtualmic::kChannelCount) return;
    if (!IsRegistered(client->GetClientID())) return;
    ring_.Write(ioSampleTime, frames, frameCount);
  }

 private:
  bool IsRegistered(std::uint32_t id) const {
    if (id == 0) return false;
    for (const auto& slot : writers_) {
      // Relaxed order is enough, because the id is all that is passed between threads here.
      if (slot.load(std::memory_order_relaxed) == id) return true;
    }
    return false;
  }

  LoopbackRing ring_;
  std::array<std::atomic<std::uint32_t>, 64> writers_{};
};

std::shared_ptr<kit::Driver> CreateDriver() {
  auto context = std::make_shared<kit::Context>();
  auto handler = std::make_shared<QuorVirtualMicHandler>();
  auto plugin = std::make_shared<kit::Plugin>(context);

  kit::DeviceParameters params;
  params.name = virtualmic::kDeviceName;
  params.manufacturer = virtualmic::kManufacturer;
  params.deviceUID = virtualmic::kDeviceUID;
  // Must spell the same text as kModelUID; with version 1 it ends in ".1".
  params.modelUID =
      std::string(virtualmic::kDeviceUID) + "." + std::to_string(virtualmic::kDriverVersion);
  params.sampleRate = virtualmic::kSampleRate;
  params.channelCount = virtualmic::kChannelCount;
  params.canBeDefault = false;
  params.canBeDefaultForSystemSounds = false;
  params.enableMixing = false;
  auto device = std::make_shared<kit::Device>(context, params);

  for (const auto direction : {kit::Direction::Input, kit::Direction::Output}) {
    kit::StreamParameters stream;
    stream.direction = direction;
    stream.startingChannel = 1;
    stream.latency = 0;
    device->AddStreamWithControls(stream);
  }
  device->SetControlHandler(handler);
  device->SetIOHandler(handler);
  plugin->AddDevice(device);
  return std::make_shared<kit::Driver>(context, plugin);
}

}  // namespace

extern "C" void* QuorVirtualMicEntryPoint(void* /*allocator*/,
                                          const quor::kit::Uuid* requestedType) {
  if (requestedType == nullptr || *requestedType != kit::kAudioServerPlugInTypeUuid) return nullptr;
  // Built on the first matching request and kept until the process ends. The language runs this
  // initialisation once, even if two threads ask together.
  static const std::shared_ptr<kit::Driver> driver = CreateDriver();
  return driver->GetReference();
}
