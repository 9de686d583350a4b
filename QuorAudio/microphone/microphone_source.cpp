/*
 * Opens the input device, turns its buffers into 16 kHz chunks and delivers them as an event
 * stream. The device callback converts and chunks in place, then passes blocks through a
 * preallocated ring to a pump task, which turns them into events. A start first stops the previous
 * capture, then asks for access, builds the new one privately and publishes it only if its
 * generation is still current. The generation and the published capture are shared under one lock.
 * The pure functions at the end map routes, interruptions and backend codes to decisions, and hold
 * no state.
 */
#include "QuorAudio/microphone/microphone_source.h"

#include "core/async/realtime_stream.h"
#include "core/async/task.h"

#include <algorithm>
#include <array>

namespace quor {

namespace {

constexpr char kCancelled[] = "the capture start was cancelled";
constexpr char kNotConvertible[] = "the microphone format cannot be converted to 16 kHz mono";
constexpr char kTapNotInstalled[] = "the microphone tap could not be installed";
constexpr char kEngineNotStarted[] = "the audio engine could not start";
constexpr char kBufferNotConverted[] = "an audio buffer could not be converted";

// One chunk's samples, or a buffer that could not be converted; moved through preallocated
// slots so the audio thread allocates nothing.
struct Block {
  // When set, the samples are leftovers of an earlier chunk and must not be read.
  bool failed = false;
  std::array<std::int16_t, MicrophoneSource::samplesPerChunk> samples{};
};
// A chunk of 1600 samples at 16 kHz lasts 100 ms, so 64 blocks stand for 6.4 seconds of audio.
constexpr std::size_t kBlockRing = 64;

AudioError cancelledStart() { return AudioError::captureFailed(QString::fromLatin1(kCancelled)); }

// What the input callback uses; built before the stream starts and touched only by the
// callback afterwards.
struct TapState {
  std::unique_ptr<PCMConverter> converter;
  std::unique_ptr<PCMChunker> chunker;
  RealtimeStream<Block>::Producer blocks;
  Block scratch;
};

}  // namespace

QCoro::Task<bool> requestMicrophoneAccess(std::shared_ptr<AudioPlatform> platform) {
  // A null platform counts as a refusal, which start reports as permission denied.
  co_return platform && platform->microphoneAuthorized();
}

struct MicrophoneSource::Capture {
  std::unique_ptr<AudioIoStream> stream;
  std::shared_ptr<TapState> tap;
  TaskHandle pump;
  AudioEventStream::Continuation continuation;

  // The stream is stopped first so that the source of new blocks goes before the pump that reads
  // them; finishing the continuation last ends the event stream for its reader.
  void tearDown() {
    if (stream) stream->stop();
    pump.cancel();
    continuation.finish();
  }
};

MicrophoneSource::MicrophoneSource(std::shared_ptr<AudioPlatform> platform,
                                   RequestAccess requestAccess)
    : platform_(std::move(platform)), requestAccess_(std::move(requestAccess)) {}

MicrophoneSource::~MicrophoneSource() {
  // The input callback holds a plain pointer into the tap state, so the stream is stopped before
  // the members are released.
  if (capture_ && capture_->stream) capture_->stream->stop();
}

QCoro::Task<void> MicrophoneSource::stop() {
  std::unique_ptr<Capture> taken;
  {
    std::lock_guard guard(lock_);
    // Advancing the generation even when nothing is held is what cancels a start still waiting for
    // access or still building.
    ++token_;
    // Taken out under the lock but torn down after it, so stopping the device never happens with
    // the lock held.
    taken = std::move(capture_);
  }
  if (taken) taken->tearDown();
  co_return;
}

QCoro::Task<std::expected<AudioEventStream, AudioError>> MicrophoneSource::start() {
  auto stopping = stop();
  co_await std::move(stopping);
  std::int64_t generation = 0;
  {
    std::lock_guard guard(lock_);
    // From generation 0, the stop above makes it 1 and this start takes 2. A stop during the
    // access request makes it 3, and the check after the request then ends this start as
    // cancelled.
    generation = ++token_;
  }
  auto asking = requestAccess_ ? requestAccess_() : requestMicrophoneAccess(platform_);
  const bool granted = co_await std::move(asking);
  if (!granted) {
    co_return std::unexpected(AudioError::permissionDenied());
  }
  {
    std::lock_guard guard(lock_);
    if (token_ != generation) co_return std::unexpected(cancelledStart());
  }

  auto [events, continuation] = AudioEventStream::make(StreamBuffering::newest(eventBuffer));
  auto capture = std::make_unique<Capture>();
  capture->continuation = continuation;
  auto tap = std::make_shared<TapState>();
  capture->tap = tap;
  // Builds everything into the local capture, so that each failure returns to one place below for
  // cleanup. The order matters: the callback uses the converter, chunker and ring without checking
  // them, so all three must be in place before the stream starts.
  auto built = [&]() -> std::expected<void, AudioError> {
    std::weak_ptr<TapState> weakTap = tap;
    TapState* raw = tap.get();
    auto opened = platform_->openInput(
        std::nullopt, tapFrames,
        // Real-time: converts and chunks in place; finished chunks go through the ring.
        [raw](const PcmBufferList& buffer) {
          auto converted = raw->converter->convert(buffer);
          if (!converted) {
            // The same scratch block carries good chunks too, so the flag is raised for this one
            // yield and lowered again; otherwise the next chunk would be reported as a failure.
            raw->scratch.failed = true;
            raw->blocks.yield(raw->scratch);
            raw->scratch.failed = false;
            return;
          }
          raw->chunker->append(*converted);
        },
        [] {});
    if (!opened) {
      const auto& error = opened.error();
      // These two reasons reach the caller unchanged; other open errors become one general capture
      // failure.
      if (std::holds_alternative<AudioError::PermissionDenied>(error.value) ||
          std::holds_alternative<AudioError::Unavailable>(error.value)) {
        return std::unexpected(error);
      }
      return std::unexpected(AudioError::captureFailed(QString::fromLatin1(kTapNotInstalled)));
    }
    capture->stream = std::move(*opened);
    const PcmFormat format = capture->stream->format();
    // Written as a negated comparison so that a NaN rate is rejected along with zero and negative
    // ones.
    if (!(format.sampleRate > 0) || format.channels <= 0) {
      return std::unexpected(AudioError::unavailable());
    }
    auto converter = PCMConverter::create(format, static_cast<std::uint32_t>(tapFrames));
    if (!converter) {
      return std::unexpected(AudioError::configuration(QString::fromLatin1(kNotConvertible)));
    }
    tap->converter = std::move(*converter);
    tap->chunker =
        std::make_unique<PCMChunker>(samplesPerChunk, [raw](std::span<const std::int16_t> samples) {
          // The copy has no bound of its own: the chunker and the block's array must both be sized
          // by samplesPerChunk.
          std::copy(samples.begin(), samples.end(), raw->scratch.samples.begin());
          raw->blocks.yield(raw->scratch);
        });
    auto [ring, producer] = RealtimeStream<Block>::make(kBlockRing);
    tap->blocks = producer;
    auto shared = std::make_shared<RealtimeStream<Block>>(std::move(ring));
    // The pump runs before the device starts, so a reader is waiting for the first block. A failed
    // block becomes an event and the loop goes on with the next one.
    capture->pump =
        TaskHandle::start([shared, continuation](CancellationToken token) -> QCoro::Task<void> {
          while (auto block = co_await shared->next(token)) {
            if (block->failed) {
              continuation.yield({AudioEvent::Failed{
                  AudioError::captureFailed(QString::fromLatin1(kBufferNotConverted))}});
            } else {
              continuation.yield({AudioEvent::Chunk{AudioChunk::fromSamples(block->samples)}});
            }
          }
        });
    if (auto started = capture->stream->start(); !started) {
      capture->stream->stop();
      return std::unexpected(AudioError::captureFailed(QString::fromLatin1(kEngineNotStarted)));
    }
    return {};
  }();
  if (!built) {
    capture->pump.cancel();
    continuation.finish();
    co_return std::unexpected(built.error());
  }
  {
    std::lock_guard guard(lock_);
    // Checked and published under one lock. A stop that came while this start was building found
    // no capture to take, so this start has to tear down its own.
    if (token_ == generation) {
      capture_ = std::move(capture);
      co_return std::move(events);
    }
  }
  capture->tearDown();
  co_return std::unexpected(cancelledStart());
}

namespace EchoPathPolicy {

bool wantsVoiceProcessing(const QStringList& outputPortTypes) {
  // The empty check is needed because all_of is true for an empty list. Speaker alone qualifies;
  // Speaker together with a port outside the built-in list does not.
  return !outputPortTypes.isEmpty() &&
         std::all_of(outputPortTypes.begin(), outputPortTypes.end(),
                     [](const QString& port) { return kBuiltInRoutes.contains(port); });
}

EchoPath path(const QStringList& outputPortTypes, bool voiceProcessingEnabled) {
  if (wantsVoiceProcessing(outputPortTypes)) {
    return voiceProcessingEnabled ? EchoPath::cancelled : EchoPath::open;
  }
  // Reached with no output or with at least one port that is not built in; the voice processing
  // flag has no influence here.
  return outputPortTypes.isEmpty() ? EchoPath::open : EchoPath::external;
}

bool reconfigures(std::uint64_t routeChangeReason) {
  return routeChangeReason == 1 || routeChangeReason == 2;
}

}  // namespace EchoPathPolicy

namespace MicInterruptionPolicy {

Action action(std::optional<std::uint64_t> type, std::optional<std::uint64_t> options) {
  if (!type) return Action::ignore;
  if (*type == 1) return Action::interrupted;
  // Resuming needs the lowest option bit: options 3 resumes, while 2 or absent options are
  // ignored.
  if (*type == 0 && options && (*options & 1U) != 0) return Action::resume;
  return Action::ignore;
}

}  // namespace MicInterruptionPolicy

namespace CaptureErrorMapping {

// The code's number travels as the error text in the two failure results; the lost and stopped
// results carry no text.
AudioEvent event(std::int64_t stopCode) {
  const QString text = QString::number(stopCode);
  switch (stopCode) {
    case -3803:
      return {AudioEvent::Failed{AudioError::configuration(text)}};
    case -3804:
    case -3805:
    case -3821:
      return {AudioEvent::SourceLost{}};
    case -3817:
    case -3824:
      return {AudioEvent::StoppedByUser{}};
    default:
      return {AudioEvent::Failed{AudioError::captureFailed(text)}};
  }
}

// Start codes need their own table: -3824 is a configuration error here, but as a stop code it
// means stopped by the user.
AudioError startError(std::int64_t startCode) {
  const QString text = QString::number(startCode);
  switch (startCode) {
    case -3801:
      return AudioError::permissionDenied();
    case -3803:
    case -3824:
      return AudioError::configuration(text);
    default:
      return AudioError::captureFailed(text);
  }
}

QString logReason(const AudioEvent& event) {
  if (std::holds_alternative<AudioEvent::SourceLost>(event.value)) return QStringLiteral("lost");
  if (std::holds_alternative<AudioEvent::StoppedByUser>(event.value)) return QStringLiteral("user");
  // Everything else lands here, a chunk event included, so call this only for events that end a
  // capture.
  return QStringLiteral("error");
}

}  // namespace CaptureErrorMapping
}  // namespace quor
