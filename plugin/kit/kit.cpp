/*
 * Routes a host's client, start/stop and audio calls through a device to its replaceable control
 * and IO handlers. Reads let the handler fill the buffer and then apply the input stream's gain;
 * writes apply the output stream's gain first, so the handler receives scaled samples. An atomic
 * count of starts decides when the control handler hears of a start or stop.
 */
#include "plugin/kit/kit.h"

#include <cmath>
#include <cstring>

namespace quor::kit {

// Mute wins over volume. The gain is read once, so a change made meanwhile waits for the next
// buffer. count is in samples, not frames.
void Stream::ApplyControls(float* samples, std::size_t count) const {
  const float gain = GetMute() ? 0.0F : GetVolume();
  if (gain == 1.0F) return;
  for (std::size_t i = 0; i < count; ++i) samples[i] *= gain;
}

void IORequestHandler::OnReadClientInput(const std::shared_ptr<Client>& /*client*/,
                                         const std::shared_ptr<Stream>& /*stream*/,
                                         double /*zeroTimestamp*/, double /*ioSampleTime*/,
                                         void* bytes, std::uint32_t byteCount) {
  // All-zero bytes are 0.0 in float samples, so the default handler delivers silence.
  std::memset(bytes, 0, byteCount);
}

void IORequestHandler::OnWriteClientOutput(const std::shared_ptr<Client>& /*client*/,
                                           const std::shared_ptr<Stream>& /*stream*/,
                                           double /*zeroTimestamp*/, double /*ioSampleTime*/,
                                           const float* /*frames*/, std::uint32_t /*frameCount*/,
                                           std::uint32_t /*channelCount*/) {}

// Default handlers are installed here because the entry points call through both pointers without
// a null check.
Device::Device(std::shared_ptr<Context> context, DeviceParameters params)
    : context_(std::move(context)),
      params_(std::move(params)),
      control_(std::make_shared<ControlRequestHandler>()),
      io_(std::make_shared<IORequestHandler>()) {}

std::shared_ptr<Stream> Device::AddStreamWithControls(const StreamParameters& params) {
  auto stream = std::make_shared<Stream>(params);
  streams_.push_back(stream);
  // The first stream of a direction becomes the one that IO uses; later ones are only listed in
  // streams_.
  auto& slot = params.direction == Direction::Input ? input_ : output_;
  if (!slot) slot = stream;
  return stream;
}

std::shared_ptr<Stream> Device::GetStream(Direction direction) const {
  return direction == Direction::Input ? input_ : output_;
}

void Device::SetControlHandler(std::shared_ptr<ControlRequestHandler> handler) {
  control_ = std::move(handler);
}

void Device::SetIOHandler(std::shared_ptr<IORequestHandler> handler) { io_ = std::move(handler); }

// The handler creates the client and the device keeps no list, so the host must hold the result
// for later calls.
std::shared_ptr<Client> Device::AddClient(const ClientInfo& info) {
  return control_->OnAddClient(info);
}

void Device::RemoveClient(const std::shared_ptr<Client>& client) {
  control_->OnRemoveClient(client);
}

int Device::StartIO() {
  // fetch_add returns the count before this start, so 0 marks the first. A nonzero status takes
  // the increment back.
  if (ioRuns_.fetch_add(1) == 0) {
    const int status = control_->OnStartIO();
    if (status != 0) ioRuns_.fetch_sub(1);
    return status;
  }
  return 0;
}

void Device::StopIO() {
  int runs = ioRuns_.load();
  // A failed exchange reloads runs. The loop leaves the count before this stop: 2 means IO goes
  // on, 1 tells the handler, and 0 ignores a surplus stop.
  while (runs > 0 && !ioRuns_.compare_exchange_weak(runs, runs - 1)) {
  }
  if (runs == 1) control_->OnStopIO();
}

// Rounds down to a whole period: with a period of 48000, time 100000 gives 96000, and -1 gives
// -48000.
double Device::ZeroTimestamp(double sampleTime) const {
  const double period =
      params_.zeroTimeStampPeriod != 0 ? params_.zeroTimeStampPeriod : params_.sampleRate;
  return std::floor(sampleTime / period) * period;
}

void Device::ReadInput(const std::shared_ptr<Client>& client, double ioSampleTime, float* frames,
                       std::uint32_t frameCount) {
  const auto& stream = input_;
  // Without an input stream the caller's buffer is left untouched, not zeroed.
  if (!stream) return;
  const std::uint32_t channels = stream->GetParameters().format.channelsPerFrame;
  // The handler takes bytes: 512 frames of 2 channels are 4096.
  io_->OnReadClientInput(client, stream, ZeroTimestamp(ioSampleTime), ioSampleTime, frames,
                         frameCount * channels * sizeof(float));
  stream->ApplyControls(frames, std::size_t(frameCount) * channels);
}

void Device::WriteOutput(const std::shared_ptr<Client>& client, double ioSampleTime, float* frames,
                         std::uint32_t frameCount, std::uint32_t channelCount) {
  const auto& stream = output_;
  if (!stream) return;
  stream->ApplyControls(frames, std::size_t(frameCount) * channelCount);
  io_->OnWriteClientOutput(client, stream, ZeroTimestamp(ioSampleTime), ioSampleTime, frames,
                           frameCount, channelCount);
}

}  // namespace quor::kit
