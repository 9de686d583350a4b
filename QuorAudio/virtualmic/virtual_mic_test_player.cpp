/*
 * Plays one utterance through an output stream opened on the device the probe names. The
 * constructor supplies default makeEngine and observe callbacks built on the probe's platform, and
 * play() drives them. A SpeechPlaybackBuffer joins the two sides: play() hands it the samples and
 * awaits the result, while the stream's callback renders from it. Opening and stopping the stream
 * run under the same time bound, and a reported device change halts the buffer.
 */
#include "QuorAudio/virtualmic/virtual_mic_test_player.h"

#include "QuorAudio/atomics/bounded_blocking_call.h"

#include <algorithm>
#include <chrono>
#include <span>

namespace quor {

namespace {

// Two seconds at the 48000 Hz the default makeEngine accepts: 96000 / 48000.
constexpr std::int64_t kBufferSamples = 96000;
// 10 ms at that rate: 480 / 48000.
constexpr std::int64_t kBlockFrames = 480;

}  // namespace

VirtualMicTestPlayer::VirtualMicTestPlayer(VirtualMicProbe p) : probe(std::move(p)) {
  // The timeout is in seconds and applies to opening and to stopping separately.
  bounds = {10.0, [](AudioIoStream& engine) { engine.stop(); }};
  auto platform = probe.platform;
  makeEngine = [platform](AudioDeviceId device, double sampleRate,
                          std::shared_ptr<SpeechPlaybackBuffer> buffer)
      -> std::expected<std::shared_ptr<AudioIoStream>, AudioError> {
    // The output side plays 48 kHz mono only, which is what the synthesizer delivers.
    if (!platform || sampleRate != 48000.0) {
      return std::unexpected(AudioError::captureFailed(QString::fromLatin1(failureText)));
    }
    auto engine =
        platform->openOutput(device, kBlockFrames, [buffer](float* output, std::int64_t frames) {
          if (frames <= 0) return;
          // Silence first, so frames that render() leaves unwritten play as zeros.
          std::fill_n(output, frames, 0.0f);
          buffer->render(std::span<float>(output, std::size_t(frames)));
        });
    if (!engine)
      return std::unexpected(AudioError::captureFailed(QString::fromLatin1(failureText)));
    if (auto started = (*engine)->start(); !started) {
      return std::unexpected(AudioError::captureFailed(QString::fromLatin1(failureText)));
    }
    return std::shared_ptr<AudioIoStream>(std::move(*engine));
  };
  // A device-list change that takes the device away (or gives it another id) is this
  // platform's configuration change of a pinned output.
  observe = [p = probe](AudioDeviceId device,
                        std::function<void()> changed) -> std::shared_ptr<void> {
    if (!p.platform) return nullptr;
    auto watch = p.platform->watch(AudioPlatformSignal::devicesChanged, [p, device, changed] {
      // A change that leaves this id in place is ignored; a missing id compares unequal, so losing
      // the device is reported.
      if (p.deviceID() != device) changed();
    });
    return std::shared_ptr<AudioPlatformWatch>(std::move(watch));
  };
}

// The player must outlive the returned task, since bounds is read again after the await. Empty
// speech succeeds without looking for the device.
QCoro::Task<std::expected<void, AudioError>> VirtualMicTestPlayer::play(SynthesizedSpeech speech) {
  const auto fail = [] { return AudioError::captureFailed(QString::fromLatin1(failureText)); };
  if (speech.samples.empty()) co_return std::expected<void, AudioError>();
  const auto device = probe.deviceID();
  if (!device) co_return std::unexpected(AudioError::unavailable());
  auto buffer = std::make_shared<SpeechPlaybackBuffer>(kBufferSamples);
  auto built = BoundedBlockingCall::run(
      std::chrono::duration<double>(bounds.timeout),
      [make = makeEngine, id = *device, rate = speech.sampleRate, buffer] {
        return make(id, rate, buffer);
      },
      [stop = bounds.stop](std::shared_ptr<AudioIoStream> late) {
        // Nobody waits any more for an engine that arrives after the timeout, so it is stopped
        // here.
        if (late) stop(*late);
      });
  if (!built) {
    // Only the log tells a timeout from a failed open; the caller gets captureFailed for both.
    const bool timedOut = std::holds_alternative<BoundedBlockingCall::TimedOut>(built.error());
    log(MacCaptureLog::TestPlaybackStartFailed{timedOut});
    co_return std::unexpected(fail());
  }
  std::shared_ptr<AudioIoStream> engine = std::move(*built);
  // Resumed before the observer is in place, so a change reported in between still halts it.
  buffer->resume();
  std::shared_ptr<void> observation;
  if (observe) {
    std::weak_ptr<SpeechPlaybackBuffer> weakBuffer = buffer;
    observation = observe(*device, [weakBuffer] {
      if (auto b = weakBuffer.lock()) b->halt();
    });
  }
  auto playing = buffer->play(std::move(speech.samples));
  const bool played = co_await std::move(playing);
  observation.reset();
  (void)BoundedBlockingCall::run(std::chrono::duration<double>(bounds.timeout),
                                 [engine, stop = bounds.stop]() -> std::expected<void, AudioError> {
                                   // The outcome of stopping is ignored: only the playback decides
                                   // what play() returns.
                                   stop(*engine);
                                   return {};
                                 });
  if (!played) co_return std::unexpected(fail());
  co_return std::expected<void, AudioError>();
}

}  // namespace quor
