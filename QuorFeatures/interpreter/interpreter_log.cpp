/*
 * Turns interpreter events into single log lines of a name followed by mostly key=value fields.
 * interpreterLog() takes the severity from level(), checks that the category has it enabled, and
 * writes the text that line() builds by visiting the event's variant. The helpers give routes and
 * numbers one spelling across the lines.
 */
#include "interpreter_log.h"

#include "core/log/log.h"

namespace quor {

namespace {

// Merges several lambdas into one visitor by inheriting their call operators. std::visit must find
// a match for each alternative, so an event type added without its lambda in line() does not
// compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

QString route(InterpreterRoute r) { return toString(r); }
QString number(std::int64_t n) { return QString::number(n); }

}  // namespace

QString toString(VirtualMicStateCase state) {
  switch (state) {
    case VirtualMicStateCase::notInstalled:
      return QStringLiteral("notInstalled");
    case VirtualMicStateCase::installed:
      return QStringLiteral("installed");
    case VirtualMicStateCase::outdated:
      return QStringLiteral("outdated");
    case VirtualMicStateCase::needsRestart:
      return QStringLiteral("needsRestart");
  }
  // Reached only by a value outside the enumerators, which yields an empty name.
  return {};
}

QtMsgType InterpreterEvent::level() const {
  const bool error =
      std::holds_alternative<RouteError>(value) || std::holds_alternative<RevisionMismatch>(value);
  return error ? QtWarningMsg : QtInfoMsg;
}

// The lambdas must share one return type, QString. A mismatch with read 2 and final 3 becomes
// "revision_mismatch read=2 final=3".
QString InterpreterEvent::line() const {
  return std::visit(
      Overloaded{
          [](const RouteStart& e) { return "route_start route=" + route(e.route); },
          [](const RouteEnd& e) { return "route_end route=" + route(e.route); },
          [](const QueueDepth& e) {
            return "queue_depth route=" + route(e.route) + " n=" + number(e.n);
          },
          [](const RouteError& e) { return "route_error route=" + route(e.route); },
          [](const MicToggle& e) {
            return e.on ? QStringLiteral("mic_toggle on") : QStringLiteral("mic_toggle off");
          },
          [](const VirtualMicState& e) { return "virtual_mic_state " + toString(e.state); },
          [](const EchoPath& e) { return "echo_path " + toString(e.kind); },
          [](const ChunkPlayed& e) {
            // The rate is rounded to two decimals, so 1.256 is written as 1.26, and played becomes
            // 1 or 0.
            return "chunk_played route=" + route(e.route) + " chars=" + number(e.chars) + ' ' +
                   toString(e.source) + " lag_ms=" + number(e.lagMs) +
                   " lag_est_ms=" + number(e.lagEstMs) + " first_audio_ms=" + number(e.waitMs) +
                   " wait_ms=" + number(e.waitMs) + " play_ms=" + number(e.playMs) +
                   " rate=" + QString::asprintf("%.2f", e.rate) + " depth=" + number(e.depth) +
                   " played=" + (e.played ? u'1' : u'0');
          },
          [](const RevisionMismatch& e) {
            return "revision_mismatch read=" + number(e.read) + " final=" + number(e.final);
          },
      },
      value);
}

void interpreterLog(const InterpreterEvent& event) {
  const QtMsgType type = event.level();
  // The played-chunk message is built before the level test, like the other lines' arguments.
  if (std::holds_alternative<InterpreterEvent::ChunkPlayed>(event.value)) {
    const QString message = event.line();
    if (Log::interpreter().isEnabled(type)) log::write(type, Log::interpreter(), message);
    return;
  }
  // For the remaining events a disabled level also saves building the text.
  if (!Log::interpreter().isEnabled(type)) return;
  log::write(type, Log::interpreter(), event.line());
}

}  // namespace quor
