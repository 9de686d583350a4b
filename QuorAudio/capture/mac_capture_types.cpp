/*
 * Decides what one build of the capture graph sets up, and turns capture reasons and events into
 * text for the log. The plan is a pure function of four inputs, so equal inputs give equal plans.
 * The stop and rebuild reasons each have one table read in both directions, and record() uses the
 * resulting names in its log lines.
 */
#include "QuorAudio/capture/mac_capture_types.h"

#include "core/log/log.h"

namespace quor {

// Example: interpreter and microphone on, local output, no virtual microphone. The tap is muted,
// the echo canceller refers to the "to me" mix and the output engines start; the microphone isn't
// gated and the virtual microphone isn't connected.
MacCapturePlan MacCapturePlan::derive(bool interpreter, bool microphone, OutputKind outputKind,
                                      bool virtualMicPresent) {
  MacCapturePlan plan;
  plan.tapMuted = interpreter;
  plan.opensMicrophone = microphone;
  plan.createsEchoCanceller = microphone;
  // The reference has to match what the speakers play: with the tap muted that is the "to me" mix,
  // otherwise the tapped sound itself.
  plan.echoReference = interpreter ? EchoReference::toMeMix : EchoReference::tap;
  plan.startsOutputEngines = interpreter;
  plan.micToVirtualMic = microphone && interpreter;
  plan.gatesMicrophone = microphone && outputKind == OutputKind::remote;
  // Independent of the microphone, so speech can go "to them" with the microphone off.
  plan.connectsVirtualMic = interpreter && virtualMicPresent;
  return plan;
}

namespace {
// A new enumerator needs a row here; without one toString gives an empty string and fromString
// can't return it.
constexpr std::pair<PassthroughStopReason, QStringView> kStopReasons[] = {
    {PassthroughStopReason::user, u"user"},
    {PassthroughStopReason::handover, u"handover"},
    {PassthroughStopReason::handoverTimeout, u"handover_timeout"},
    {PassthroughStopReason::deviceGone, u"device_gone"},
    {PassthroughStopReason::signedOut, u"signed_out"},
};
constexpr std::pair<MacCaptureLog::RebuildReason, QStringView> kRebuildReasons[] = {
    {MacCaptureLog::RebuildReason::restart, u"restart"},
    {MacCaptureLog::RebuildReason::output, u"output"},
    {MacCaptureLog::RebuildReason::mode, u"mode"},
};

template <class E, std::size_t N>
QString textOf(const std::pair<E, QStringView> (&table)[N], E value) {
  for (const auto& [v, text] : table) {
    if (v == value) return text.toString();
  }
  return {};
}
// Compares the whole text, case included, so "handover" doesn't match "handover_timeout" and
// "User" gives none.
template <class E, std::size_t N>
std::optional<E> valueOf(const std::pair<E, QStringView> (&table)[N], QStringView text) {
  for (const auto& [v, t] : table) {
    if (t == text) return v;
  }
  return std::nullopt;
}

// Merges the lambdas into one visitor. The using declaration brings their call operators into one
// overload set; without it the call would be ambiguous.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

QString toString(PassthroughStopReason reason) { return textOf(kStopReasons, reason); }
template <>
std::optional<PassthroughStopReason> fromString<PassthroughStopReason>(QStringView text) {
  return valueOf(kStopReasons, text);
}

// The switch has no default, which lets a compiler warn about an enumerator left out; a value
// outside the enum gives an empty string.
QString toString(PassthroughErrorReason reason) {
  switch (reason) {
    case PassthroughErrorReason::timeout:
      return QStringLiteral("timeout");
    case PassthroughErrorReason::microphone:
      return QStringLiteral("microphone");
    case PassthroughErrorReason::engine:
      return QStringLiteral("engine");
    case PassthroughErrorReason::feedbackLoop:
      return QStringLiteral("feedback_loop");
  }
  return {};
}

QString toString(MacCaptureLog::RebuildReason reason) { return textOf(kRebuildReasons, reason); }
template <>
std::optional<MacCaptureLog::RebuildReason> fromString<MacCaptureLog::RebuildReason>(
    QStringView text) {
  return valueOf(kRebuildReasons, text);
}

// Each alternative of Event needs its own lambda, or the visit doesn't compile. A rebuild after an
// output change logs "capture_graph_rebuilt reason=output".
void MacCaptureLog::record(const Event& event) {
  const auto& c = Log::capture();
  std::visit(
      Overloaded{
          [&](const CaptureGraphRebuilt& e) {
            log::info(c, "capture_graph_rebuilt reason=%1", pub(toString(e.reason)));
          },
          [&](const MicToggle& e) {
            log::info(c, "mic_toggle %1", pub(QStringLiteral("%1").arg(e.on ? "on" : "off")));
          },
          [&](const MicFirstBuffer& e) {
            log::info(c, "mic_first_buffer ms=%1", pub(e.milliseconds));
          },
          [&](const EchoPath& e) { log::info(c, "echo_path %1", pub(toString(e.kind))); },
          [&](const RouteError& e) {
            // The reason is free text and is logged as public, so it must not carry private
            // content.
            log::error(c, "route_error route=%1 reason=%2", pub(toString(e.route)), pub(e.reason));
          },
          [&](const TestPlaybackStartFailed& e) {
            log::error(c, "virtual_mic_test_start_failed reason=%1",
                       pub(QStringLiteral("%1").arg(e.timedOut ? "timeout" : "engine")));
          },
          [&](const PassthroughStop& e) {
            log::info(c, "passthrough_stop reason=%1", pub(toString(e.reason)));
          },
          [&](const PassthroughError& e) {
            log::error(c, "passthrough_error reason=%1", pub(toString(e.reason)));
          },
          [&](const InterpreterToThemConnected&) { log::info(c, "interpreter_to_them_connected"); },
          [&](const PermissionDenied&) { log::error(c, "system_audio_permission_denied"); },
          [&](const MicRestartFailed&) { log::error(c, "mic_restart_failed"); },
          [&](const PassthroughStart&) { log::info(c, "passthrough_start"); },
      },
      event);
}

}  // namespace quor
