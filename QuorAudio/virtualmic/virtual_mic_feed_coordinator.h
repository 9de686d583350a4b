#pragma once

// Decides when the microphone passthrough runs: the virtual microphone carries the interpreter
// while it holds the device, otherwise the microphone while it is on and the device exists,
// otherwise nothing. Four facts (microphone on, device present, interpreter live, passthrough
// running) and a latch live on one serial queue and are re-evaluated on every event. Events that
// bring the passthrough back are debounced; a failed start waits for something relevant to
// change; a new default input reopens it; a wake restarts it; the capture graph takes the device
// and gives it back through claims.

#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorAudio/capture/mac_capture_types.h"
#include "QuorAudio/virtualmic/virtual_mic_passthrough.h"
#include "core/async/clock.h"
#include "core/async/serial_executor.h"
#include "core/session/audio_source.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quor {

class VirtualMicFeedCoordinator : public std::enable_shared_from_this<VirtualMicFeedCoordinator> {
 public:
  struct Operations {
    std::function<std::expected<void, AudioError>()> start;
    // True when it stopped cleanly.
    std::function<bool()> stop;
    // Reopens on a new default input; none restarts instead.
    std::function<bool()> reopen;
    std::function<std::optional<QString>()> inputUID = [] { return std::optional<QString>(); };
    std::function<void(const MacCaptureLog::Event&)> log = &MacCaptureLog::record;
    // Runs `job` (on any thread) once `delay` has passed; a timer on the queue unless a test
    // drives it.
    std::function<void(Duration delay, std::function<void()> job)> after;
  };

  static constexpr Duration debounce = std::chrono::milliseconds(300);

  // Production: the passthrough over the probe's platform, the device and default-input
  // watches.
  static std::shared_ptr<VirtualMicFeedCoordinator> live(const VirtualMicProbe& probe);
  // Tests and fakes: no passthrough of its own and no watches.
  static std::shared_ptr<VirtualMicFeedCoordinator> create(bool virtualMicPresent,
                                                           Operations operations);
  ~VirtualMicFeedCoordinator();

  // All return at once and run on the queue, except claim.
  void setMicrophoneOn(bool on, PassthroughStopReason reason);
  void setVirtualMicPresent(bool present);
  // Coalesced: a burst of notifications makes one job.
  void defaultInputChanged();
  void systemDidWake();
  // Synchronous on the queue (inline when already there); false refuses an acquire.
  bool claim(VirtualMicClaim claim);

  // Waits until the work queued so far has run.
  void sync();
  // What the queue holds (read on it).
  bool isRunning();
  bool isWaitingForInput();

 private:
  VirtualMicFeedCoordinator(bool virtualMicPresent, Operations operations);

  void onQueue(std::function<void(VirtualMicFeedCoordinator&)> job);
  void evaluate(std::optional<PassthroughStopReason> reason);
  void debouncedEvaluate(std::optional<PassthroughStopReason> reason);
  void restart();
  void startNow();
  void presentChanged(bool present);
  void inputChangedJob();

  SerialExecutor queue_{QStringLiteral("io.quortech.translate.passthrough.feed")};
  Operations ops_;
  std::shared_ptr<VirtualMicPassthrough> passthrough_;
  std::vector<std::unique_ptr<AudioPlatformWatch>> watches_;
  std::mutex inputChangeLock_;
  bool inputChangePending_ = false;
  // Queue only.
  bool microphoneOn_ = false;
  bool virtualMicPresent_ = false;
  bool interpreterLive_ = false;
  bool running_ = false;
  bool waitingForInput_ = false;
  std::int64_t generation_ = 0;
  std::optional<QString> lastInputUID_;
};

}  // namespace quor
