#pragma once

// The plug-in kit: the objects an audio-server plug-in publishes (driver, plug-in, device,
// streams with their volume and mute controls, clients) and the two handler interfaces through
// which the server's requests reach the plug-in's own code. A host (the PipeWire module, or the
// simulated server of the tests) calls the device's entry points; the device counts IO starts,
// applies the streams' controls around reads and writes, and forwards to the handlers.
//
//   auto device = std::make_shared<kit::Device>(context, params);
//   device->AddStreamWithControls(inputParams);
//   device->SetIOHandler(handler);
//   auto client = device->AddClient({.clientId = 7, .bundleId = "..."});   // control thread
//   device->ReadInput(*client, sampleTime, frames, frameCount);            // IO thread

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quor::kit {

using Uuid = std::array<std::uint8_t, 16>;

// The type that the audio server asks a plug-in factory for (443ABAB8-E7B3-491A-B985-BEB9187030DB).
inline constexpr Uuid kAudioServerPlugInTypeUuid{0x44, 0x3A, 0xBA, 0xB8, 0xE7, 0xB3, 0x49, 0x1A,
                                                 0xB9, 0x85, 0xBE, 0xB9, 0x18, 0x70, 0x30, 0xDB};

// What the server knows of a client when it adds it. `bundleId` is the server's verified word on
// who the client is; a host leaves it empty when it cannot vouch for it.
struct ClientInfo {
  std::uint32_t clientId = 0;
  std::int32_t processId = 0;
  std::string bundleId;
};

class Client {
 public:
  explicit Client(ClientInfo info) : info_(std::move(info)) {}
  std::uint32_t GetClientID() const { return info_.clientId; }
  std::int32_t GetProcessID() const { return info_.processId; }
  const std::string& GetBundleID() const { return info_.bundleId; }

 private:
  ClientInfo info_;
};

enum class Direction { Input, Output };

struct StreamFormat {
  double sampleRate = 48000;
  std::uint32_t channelsPerFrame = 2;
  std::uint32_t bytesPerFrame = 8;
  std::uint32_t framesPerPacket = 1;
  std::uint32_t bytesPerPacket = 8;
  std::uint32_t bitsPerChannel = 32;
  bool isFloat = true;
  bool isPacked = true;
  bool isInterleaved = true;
  bool operator==(const StreamFormat&) const = default;
};

struct StreamParameters {
  Direction direction = Direction::Input;
  std::uint32_t startingChannel = 1;
  StreamFormat format;
  std::uint32_t latency = 0;
};

// A stream with the kit's volume (scalar 0...1) and mute controls.
class Stream {
 public:
  explicit Stream(StreamParameters params) : params_(params) {}
  const StreamParameters& GetParameters() const { return params_; }
  void SetVolume(float scalar) { volume_.store(scalar, std::memory_order_relaxed); }
  float GetVolume() const { return volume_.load(std::memory_order_relaxed); }
  void SetMute(bool mute) { mute_.store(mute, std::memory_order_relaxed); }
  bool GetMute() const { return mute_.load(std::memory_order_relaxed); }

  // Real-time: scales the samples in place by the controls.
  void ApplyControls(float* samples, std::size_t count) const;

 private:
  StreamParameters params_;
  std::atomic<float> volume_{1.0F};
  std::atomic<bool> mute_{false};
};

struct DeviceParameters {
  std::string name = "Virtual Device";
  std::string manufacturer;
  std::string deviceUID;
  std::string modelUID;
  std::string serialNumber;
  std::string firmwareVersion;
  double sampleRate = 44100;
  std::uint32_t channelCount = 2;
  std::uint32_t latency = 0;
  std::uint32_t safetyOffset = 0;
  // 0 means one period of the sample rate.
  std::uint32_t zeroTimeStampPeriod = 0;
  bool canBeDefault = true;
  bool canBeDefaultForSystemSounds = true;
  // When on, the server mixes every client's output into one buffer before the plug-in sees it;
  // when off, each client's output arrives on its own.
  bool enableMixing = true;
};

class ControlRequestHandler {
 public:
  virtual ~ControlRequestHandler() = default;
  // Called when IO starts for the first client and stops for the last one.
  virtual int OnStartIO() { return 0; }
  virtual void OnStopIO() {}
  virtual std::shared_ptr<Client> OnAddClient(const ClientInfo& info) {
    return std::make_shared<Client>(info);
  }
  virtual void OnRemoveClient(std::shared_ptr<Client> client) { (void)client; }
};

class IORequestHandler {
 public:
  virtual ~IORequestHandler() = default;
  // Real-time. `bytes` holds `byteCount` bytes of the stream's format to be filled.
  virtual void OnReadClientInput(const std::shared_ptr<Client>& client,
                                 const std::shared_ptr<Stream>& stream, double zeroTimestamp,
                                 double ioSampleTime, void* bytes, std::uint32_t byteCount);
  // Whether this client's output is kept. A host that cannot hand each client's output over on
  // its own (PipeWire mixes the links into a port) asks before letting a client into the mix.
  virtual bool AcceptsClientOutput(const Client& client) const {
    (void)client;
    return true;
  }
  // Real-time. One client's output when mixing is off.
  virtual void OnWriteClientOutput(const std::shared_ptr<Client>& client,
                                   const std::shared_ptr<Stream>& stream, double zeroTimestamp,
                                   double ioSampleTime, const float* frames,
                                   std::uint32_t frameCount, std::uint32_t channelCount);
};

class Context {};

class Device {
 public:
  Device(std::shared_ptr<Context> context, DeviceParameters params);

  const DeviceParameters& GetParameters() const { return params_; }
  std::shared_ptr<Stream> AddStreamWithControls(const StreamParameters& params);
  const std::vector<std::shared_ptr<Stream>>& GetStreams() const { return streams_; }
  std::shared_ptr<Stream> GetStream(Direction direction) const;
  void SetControlHandler(std::shared_ptr<ControlRequestHandler> handler);
  void SetIOHandler(std::shared_ptr<IORequestHandler> handler);

  // Entry points of the host, on its control threads.
  std::shared_ptr<Client> AddClient(const ClientInfo& info);
  void RemoveClient(const std::shared_ptr<Client>& client);
  int StartIO();
  void StopIO();
  bool AcceptsOutput(const Client& client) const { return io_->AcceptsClientOutput(client); }

  // Entry points of the host, on the IO thread; frames are interleaved floats of the stream's
  // channel count. The read fills `frames`; the write may scale them in place by the controls.
  void ReadInput(const std::shared_ptr<Client>& client, double ioSampleTime, float* frames,
                 std::uint32_t frameCount);
  void WriteOutput(const std::shared_ptr<Client>& client, double ioSampleTime, float* frames,
                   std::uint32_t frameCount, std::uint32_t channelCount);

 private:
  double ZeroTimestamp(double sampleTime) const;

  std::shared_ptr<Context> context_;
  DeviceParameters params_;
  std::vector<std::shared_ptr<Stream>> streams_;
  // The first stream of each direction, kept apart so that the IO paths touch no reference count.
  std::shared_ptr<Stream> input_;
  std::shared_ptr<Stream> output_;
  std::shared_ptr<ControlRequestHandler> control_;
  std::shared_ptr<IORequestHandler> io_;
  std::atomic<int> ioRuns_{0};
};

class Plugin {
 public:
  explicit Plugin(std::shared_ptr<Context> context) : context_(std::move(context)) {}
  void AddDevice(std::shared_ptr<Device> device) { devices_.push_back(std::move(device)); }
  const std::vector<std::shared_ptr<Device>>& GetDevices() const { return devices_; }

 private:
  std::shared_ptr<Context> context_;
  std::vector<std::shared_ptr<Device>> devices_;
};

class Driver {
 public:
  Driver(std::shared_ptr<Context> context, std::shared_ptr<Plugin> plugin)
      : context_(std::move(context)), plugin_(std::move(plugin)) {}
  // The reference that the factory hands to the server.
  void* GetReference() { return this; }
  static Driver* FromReference(void* reference) { return static_cast<Driver*>(reference); }
  Plugin& GetPlugin() const { return *plugin_; }

 private:
  std::shared_ptr<Context> context_;
  std::shared_ptr<Plugin> plugin_;
};

}  // namespace quor::kit
