#pragma once

// The values the capture graph controller and the running capture graph meet through: what the
// interpreter wants (mode), what one build sets up (plan), the operations of a running graph
// (pipeline), the handover of the virtual microphone, and the capture event log.

#include "QuorAudio/dsp/capture_mixer.h"
#include "core/interpreter/interpreter_routes.h"
#include "core/session/audio_source.h"
#include "core/session/enum_text.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace quor {

struct MacCaptureMode {
  bool interpreter = false;
  InterpreterOriginalLevel originalLevel = InterpreterOriginalLevel::reduced;
  bool readsMine = false;
  bool operator==(const MacCaptureMode&) const = default;
};

// Where the echo canceller takes its far-end reference from.
enum class EchoReference { tap, toMeMix };

struct MacCapturePlan {
  bool tapMuted = false;
  bool opensMicrophone = false;
  bool createsEchoCanceller = false;
  EchoReference echoReference = EchoReference::tap;
  bool startsOutputEngines = false;
  bool micToVirtualMic = false;
  bool gatesMicrophone = false;
  bool connectsVirtualMic = false;

  // The one rule for every start and rebuild.
  static MacCapturePlan derive(bool interpreter, bool microphone, OutputKind outputKind,
                               bool virtualMicPresent);

  bool operator==(const MacCapturePlan&) const = default;
};

// Handing the virtual microphone between the microphone passthrough and the interpreter's
// "to them" output.
struct VirtualMicClaim {
  struct Release {
    // Whether the passthrough may take the device again.
    bool resume = false;
    bool operator==(const Release&) const = default;
  };
  struct Acquire {
    bool operator==(const Acquire&) const = default;
  };
  std::variant<Release, Acquire> value = Acquire{};

  static VirtualMicClaim release(bool resume) { return {Release{resume}}; }
  static VirtualMicClaim acquire() { return {Acquire{}}; }
  bool operator==(const VirtualMicClaim&) const = default;
};

// True when the device is free for the capture graph (acquire). Callable from any thread.
using VirtualMicClaimFunction = std::function<bool(VirtualMicClaim)>;

// Operations bound to one running capture graph. The controller calls them on its control
// queue.
struct MacCapturePipeline {
  // Stops and releases everything; a second call does nothing.
  std::function<void()> teardown;
  // The "to them" output reached the virtual microphone during the build.
  bool toThemConnected = false;
  // Returns whether it is connected afterwards.
  std::function<bool(bool connect)> setVirtualMicConnected;
  // The last connection attempt timed out or its claim was refused.
  std::function<bool()> virtualMicStalled;
  std::function<std::expected<void, AudioError>(bool on)> setMicrophone;
  std::function<MacCaptureTapStats()> tapStats;
  // A conversion failure to report, once.
  std::function<std::optional<AudioError>()> conversionFailure;
};

enum class PassthroughStopReason { user, handover, handoverTimeout, deviceGone, signedOut };
QString toString(PassthroughStopReason reason);
template <>
std::optional<PassthroughStopReason> fromString<PassthroughStopReason>(QStringView text);

enum class PassthroughErrorReason { timeout, microphone, engine, feedbackLoop };
// "timeout", "microphone", "engine", "feedback_loop".
QString toString(PassthroughErrorReason reason);

// The capture side's one-line event log, in the "capture" category.
struct MacCaptureLog {
  enum class RebuildReason { restart, output, mode };

  struct CaptureGraphRebuilt {
    RebuildReason reason = RebuildReason::restart;
    bool operator==(const CaptureGraphRebuilt&) const = default;
  };
  struct MicToggle {
    bool on = false;
    bool operator==(const MicToggle&) const = default;
  };
  struct MicFirstBuffer {
    std::int64_t milliseconds = 0;
    bool operator==(const MicFirstBuffer&) const = default;
  };
  struct EchoPath {
    OutputKind kind = OutputKind::local;
    bool operator==(const EchoPath&) const = default;
  };
  struct RouteError {
    InterpreterRoute route = InterpreterRoute::toMe;
    QString reason{};
    bool operator==(const RouteError&) const = default;
  };
  struct TestPlaybackStartFailed {
    bool timedOut = false;
    bool operator==(const TestPlaybackStartFailed&) const = default;
  };
  struct PassthroughStop {
    PassthroughStopReason reason = PassthroughStopReason::user;
    bool operator==(const PassthroughStop&) const = default;
  };
  struct PassthroughError {
    PassthroughErrorReason reason = PassthroughErrorReason::timeout;
    bool operator==(const PassthroughError&) const = default;
  };
  struct InterpreterToThemConnected {
    bool operator==(const InterpreterToThemConnected&) const = default;
  };
  struct PermissionDenied {
    bool operator==(const PermissionDenied&) const = default;
  };
  struct MicRestartFailed {
    bool operator==(const MicRestartFailed&) const = default;
  };
  struct PassthroughStart {
    bool operator==(const PassthroughStart&) const = default;
  };

  using Event = std::variant<CaptureGraphRebuilt, MicToggle, MicFirstBuffer, EchoPath, RouteError,
                             TestPlaybackStartFailed, PassthroughStop, PassthroughError,
                             InterpreterToThemConnected, PermissionDenied, MicRestartFailed,
                             PassthroughStart>;

  // Any thread; every argument is public.
  static void record(const Event& event);
};

QString toString(MacCaptureLog::RebuildReason reason);
template <>
std::optional<MacCaptureLog::RebuildReason> fromString<MacCaptureLog::RebuildReason>(
    QStringView text);

}  // namespace quor
