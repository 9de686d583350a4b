#pragma once

// The system's sound as the broadcast helper delivers it: an AudioSource of kind systemAudio
// that opens a BroadcastServer, asks the interface to show the picker (here: to start the
// helper), waits within fixed limits for the helper to connect and say hello, then turns its
// pcm frames into 1600-sample chunks. While audio flows it sends a heartbeat every second; a
// helper that sends nothing at all for 5 s is taken as lost. Stopping sends stop to the helper.
//
// Starts, stops and the run all happen on the thread that calls start (it must run a Qt event
// loop); the clock must outlive the source. Every start and stop advances a token under the
// lock, so only the newest start may register or promote itself and exactly one party ends a
// given wait or capture.

#include "QuorAudio/broadcast/broadcast_server.h"
#include "core/async/async_stream.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/session/audio_source.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

// The application's foreground changes.
enum class AppActivity { resignedActive, becameActive };

struct BroadcastTimings {
  // How long after the application is active again the helper may still connect.
  Duration cancelGrace = std::chrono::seconds(3);
  // The longest wait from showing the picker.
  Duration ceiling = std::chrono::seconds(120);
  // How long after showing the picker the application must have left the foreground.
  Duration leaveActive = std::chrono::seconds(10);
  Duration heartbeat = std::chrono::seconds(1);
  // A running helper that sends nothing for this long is lost (its own heartbeat time-out).
  Duration stalled = std::chrono::seconds(5);

  static BroadcastTimings production() { return {}; }
  bool operator==(const BroadcastTimings&) const = default;
};

namespace BroadcastWaitPolicy {

struct Verdict {
  struct KeepWaiting {
    Instant until;
    bool operator==(const KeepWaiting&) const = default;
  };
  struct PermissionDenied {
    bool operator==(const PermissionDenied&) const = default;
  };
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };
  std::variant<KeepWaiting, PermissionDenied, Unavailable> value;

  static Verdict keepWaiting(Instant until) { return {KeepWaiting{until}}; }
  static Verdict permissionDenied() { return {PermissionDenied{}}; }
  static Verdict unavailable() { return {Unavailable{}}; }
  bool operator==(const Verdict&) const = default;
};

// Only whether leftActiveAt is present matters, not its value.
Verdict verdict(Instant now, Instant triggeredAt, std::optional<Instant> leftActiveAt,
                std::optional<Instant> activeAgainAt, const BroadcastTimings& timings);

}  // namespace BroadcastWaitPolicy

enum class SystemAudioBackend { screenCapture, broadcast, none };

namespace SystemAudioBackendRule {
SystemAudioBackend choose(bool isSimulator, int osMajorVersion, bool forceBroadcast,
                          bool screenCaptureAvailable, bool replayKitAvailable);
}

class BroadcastAudioSource final : public AudioSource {
 public:
  using Timings = BroadcastTimings;
  // Shows the picker (starts the helper); false when it could not.
  using TriggerPicker = std::function<bool()>;
  // Called once per start.
  using AppActivityStream = std::function<AsyncStream<AppActivity>()>;

  static constexpr int eventBuffer = 50;
  static constexpr std::int64_t samplesPerChunk = 1600;

  BroadcastAudioSource(std::optional<QString> socketPath, TriggerPicker triggerPicker,
                       AppActivityStream appActivity, Timings timings = Timings::production(),
                       Clock& clock = ContinuousClock::shared());
  // Ends whatever waits or runs, like stop, with the reason "stop".
  ~BroadcastAudioSource() override;
  BroadcastAudioSource(const BroadcastAudioSource&) = delete;
  BroadcastAudioSource& operator=(const BroadcastAudioSource&) = delete;

  AudioSourceKind kind() const override { return AudioSourceKind::systemAudio; }
  // The events once the helper has connected and said hello.
  QCoro::Task<std::expected<AudioEventStream, AudioError>> start() override;
  QCoro::Task<void> stop() override;

  struct Shared;
  struct Run;

 private:
  const std::optional<QString> socketPath_;
  const TriggerPicker triggerPicker_;
  const AppActivityStream appActivity_;
  const Timings timings_;
  Clock& clock_;
  std::shared_ptr<Shared> shared_;
};

// A picker that starts the capture helper with the socket path; false when it cannot be started.
BroadcastAudioSource::TriggerPicker startingBroadcastHelper(QString program, QString socketPath);

}  // namespace quor
