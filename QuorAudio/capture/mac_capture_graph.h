#pragma once

// The audio source of every desktop live session: the controller around the running capture
// pipeline. It keeps the wanted mode and microphone state, builds a pipeline for them through its
// seams, owns each run's event stream, tears the pipeline down on stop, and rebuilds it when the
// audio service restarts, the default output changes or the mode no longer matches. It also plays
// the interpreter's speech "to me" and "to them", ducking the original sound while it speaks.

#include "QuorAudio/atomics/atomic_cells.h"
#include "QuorAudio/capture/interpreter_renderer.h"
#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorAudio/capture/mac_capture_types.h"
#include "core/async/async_stream.h"
#include "core/async/clock.h"
#include "core/async/realtime_stream.h"
#include "core/async/serial_executor.h"
#include "core/async/task.h"
#include "core/interpreter/ducking.h"
#include "core/interpreter/interpreter_interfaces.h"
#include "core/session/audio_source.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quor {

class MacCaptureGraph final : public AudioSource,
                              public MicrophoneToggling,
                              public InterpreterAudioOutput,
                              public std::enable_shared_from_this<MacCaptureGraph> {
 public:
  enum class State { stopped, starting, running };

  static constexpr char controlQueueName[] = "io.quortech.translate.capture.control";
  // The hardware listeners and the forwarding of the pipeline's events wait here, so a change
  // or a chunk can arrive while the control queue builds.
  static constexpr char listenerQueueName[] = "io.quortech.translate.capture.listen";
  // Without a tap callback for this many monitor ticks the tap counts as stopped.
  static constexpr int tapStallTicks = 3;

  // Live seams over the probe's platform.
  static std::shared_ptr<MacCaptureGraph> create(MacCaptureMode mode, bool microphoneEnabled,
                                                 VirtualMicProbe probe,
                                                 VirtualMicClaimFunction virtualMicClaim,
                                                 LiveCaptureOptions options = {});
  // Any seams; the clock drives the graph's timers and must outlive it.
  static std::shared_ptr<MacCaptureGraph> create(MacCaptureMode mode, bool microphoneEnabled,
                                                 MacCaptureSeams seams,
                                                 VirtualMicClaimFunction virtualMicClaim,
                                                 Clock& clock);
  ~MacCaptureGraph() override;
  MacCaptureGraph(const MacCaptureGraph&) = delete;
  MacCaptureGraph& operator=(const MacCaptureGraph&) = delete;

  // AudioSource
  AudioSourceKind kind() const override { return AudioSourceKind::systemAudio; }
  QCoro::Task<std::expected<AudioEventStream, AudioError>> start() override;
  QCoro::Task<void> stop() override;

  // MicrophoneToggling
  QCoro::Task<std::expected<void, AudioError>> setMicrophoneEnabled(bool enabled) override;

  // InterpreterAudioOutput
  QCoro::Task<bool> play(SynthesizedSpeech speech, InterpreterRoute route) override;
  QCoro::Task<void> setSpeaking(bool speaking, InterpreterRoute route) override;
  QCoro::Task<void> setReadsMine(bool readsMine) override;
  QCoro::Task<void> stop(InterpreterRoute route) override;
  QCoro::Task<void> stopAll() override;
  QCoro::Task<void> setOriginalLevel(InterpreterOriginalLevel level) override;
  QCoro::Task<void> setInterpreterMode(bool on) override;
  AsyncStream<OutputKind>& outputKind() override { return outputKind_; }
  AsyncStream<bool>& virtualMicAvailable() override { return virtualMicAvailable_; }

  // Whether system audio has reached the graph at any time.
  bool tapHeardAudio() const;
  State state() const;
  // Returns once the work queued on the control queue so far has run (tests, shutdown).
  void drainControlQueue();
  MacCaptureRenderers& renderers() { return *renderers_; }

 private:
  using Reason = MacCaptureLog::RebuildReason;
  using EventProducer = AsyncStream<AudioEvent>::Continuation;

  MacCaptureGraph(MacCaptureMode mode, bool microphoneEnabled, MacCaptureSeams seams,
                  VirtualMicClaimFunction claim, Clock& clock);
  void startListeners();

  // With lock_ held.
  bool effectiveSpeaking(InterpreterRoute route) const;
  void snapToThemIfReadingMine(Duration now);
  void startRampLocked();
  void applyEnvelopesLocked(Duration now);
  // A freshly built pipeline becomes the running one.
  void installLocked(const MacCapturePipeline& built, bool interpreter, bool microphone);

  // After an install (start or rebuild): the run's reader hears the new echo path and the virtual
  // microphone's state, then a change that came while building is acted on.
  void announceInstalled(const EventProducer* producer, bool interpreter, bool microphone,
                         bool toThemConnected);
  // started: after a start rather than a rebuild.
  void catchUpAfterInstall(bool interpreter, bool microphone, bool started);

  MacCaptureSeams::Emit makeEmit(std::shared_ptr<AtomicInt> retired,
                                 RealtimeStream<AudioEvent>::Producer producer) const;
  void startPump(RealtimeStream<AudioEvent> stream, EventProducer producer);
  void requestRebuild(Reason reason);
  void scheduleRebuildLocked();
  void rebuild();
  void announceVirtualMic(bool value);
  bool connectVirtualMicOnControl(bool connect);
  void startMonitor();
  void monitorTick();
  void onOutputChange();
  void onVirtualMicChange(bool present);
  void yieldEchoPath(const EventProducer& producer, bool microphone);

  MacCaptureSeams seams_;
  VirtualMicClaimFunction virtualMicClaim_;
  Clock& clock_;
  std::shared_ptr<MacCaptureRenderers> renderers_ = std::make_shared<MacCaptureRenderers>();
  std::shared_ptr<SerialExecutor> controlQueue_;
  std::shared_ptr<SerialExecutor> listenerQueue_;
  AsyncStream<OutputKind> outputKind_;
  AsyncStream<bool> virtualMicAvailable_;
  AsyncStream<OutputKind>::Continuation outputKindContinuation_;
  AsyncStream<bool>::Continuation virtualMicContinuation_;

  mutable std::mutex lock_;
  MacCaptureMode mode_;
  bool microphoneEnabled_ = false;
  State state_ = State::stopped;
  std::int64_t token_ = 0;
  std::optional<EventProducer> continuation_;
  std::optional<RealtimeStream<AudioEvent>::Producer> rtProducer_;
  std::shared_ptr<AtomicInt> retired_ = std::make_shared<AtomicInt>(1);
  std::optional<MacCapturePipeline> pipeline_;
  bool builtInterpreter_ = false;
  bool builtMicrophone_ = false;
  OutputKind currentOutputKind_ = OutputKind::local;
  bool toThemConnected_ = false;
  bool toThemReading_ = false;
  bool toMeSpeaking_ = false;
  std::optional<bool> announcedVirtualMic_;
  bool rebuildScheduled_ = false;
  std::vector<Reason> pendingReasons_;
  std::map<InterpreterRoute, DuckingEnvelope> envelopes_;
  bool rampRunning_ = false;
  int rampTicks_ = 0;
  bool heardAudio_ = false;
  bool permissionReported_ = false;
  // The tap's callback count at the last monitor tick, and ticks without a new one.
  std::int64_t lastTapCallbacks_ = -1;
  int tapQuietTicks_ = 0;
  bool tapStallReported_ = false;

  // Control queue only.
  TaskHandle rampTask_;
  TaskHandle monitorTask_;
  TaskHandle rebuildTask_;
  // Listener queue only.
  std::vector<TaskHandle> consumers_;
  TaskHandle pumpTask_;
  // Under lock_.
  TaskHandle virtualMicRetry_;
};

}  // namespace quor
