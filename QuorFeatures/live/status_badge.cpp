/*
 * Maps a session state to what the badge shows, as functions without any state of their own.
 * stateText takes its key from stateKey, which passes failures on to failureKey, and then looks it
 * up with the localizer. dot and action classify the same state independently, so a new state or
 * failure has to be considered in each of them. For example, Failed with permission gives the
 * danger dot, the openSettings action and the key session.openSettings for its button.
 */
#include "status_badge.h"

#include "core/localization/localizer.h"

#include <variant>

namespace quor::StatusBadge {

namespace {
// Gathers the call operators of several lambdas in one object, so std::visit picks the branch by
// the type of the state held. An alternative that no lambda accepts is a compile error, which
// keeps stateKey complete.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduces the base types from the lambdas, whose types cannot be written out.
template <class... F>
Overload(F...) -> Overload<F...>;
}  // namespace

QString failureKey(SessionFailure failure) {
  switch (failure) {
    case SessionFailure::permission:
      return QStringLiteral("session.failure.permission");
    case SessionFailure::captureFailed:
      return QStringLiteral("session.failure.captureFailed");
    case SessionFailure::configuration:
      return QStringLiteral("session.failure.configuration");
    case SessionFailure::network:
      return QStringLiteral("session.failure.network");
    case SessionFailure::serverBusy:
      return QStringLiteral("session.failure.serverBusy");
    case SessionFailure::badRequest:
    case SessionFailure::serviceUnavailable:
      return QStringLiteral("session.failure.unavailable");
    case SessionFailure::rateLimited:
      return QStringLiteral("session.failure.rateLimited");
    case SessionFailure::notSignedIn:
      return QStringLiteral("session.failure.notSignedIn");
    case SessionFailure::emailNotVerified:
      return QStringLiteral("session.failure.emailNotVerified");
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // warn about unhandled enumerators can point out a new failure without a key.
  return {};
}

QString stateKey(const SessionState& state) {
  using S = SessionState;
  return std::visit(
      Overload{
          [](const S::Idle&) { return QStringLiteral("session.state.idle"); },
          [](const S::Preparing&) { return QStringLiteral("session.state.preparing"); },
          [](const S::Connecting&) { return QStringLiteral("session.state.connecting"); },
          [](const S::Live&) { return QStringLiteral("session.state.live"); },
          [](const S::Rotating&) { return QStringLiteral("session.state.rotating"); },
          [](const S::Stopping&) { return QStringLiteral("session.state.stopping"); },
          [](const S::Paused& p) {
            switch (p.reason) {
              case PauseReason::user:
                return QStringLiteral("session.state.paused");
              case PauseReason::interruption:
                return QStringLiteral("session.state.interrupted");
              case PauseReason::sourceLost:
                return QStringLiteral("session.state.sourceLost");
            }
            // A reason outside the enumerators reads as an ordinary pause; the lambda must return
            // a key on every path.
            return QStringLiteral("session.state.paused");
          },
          [](const S::Reconnecting&) { return QStringLiteral("session.state.reconnecting %lld"); },
          [](const S::Ended& e) {
            switch (e.reason) {
              case EndReason::user:
                return QStringLiteral("session.state.ended.user");
              case EndReason::continuedElsewhere:
                return QStringLiteral("session.state.ended.elsewhere");
              case EndReason::idleTimeout:
                return QStringLiteral("session.state.ended.idle");
              case EndReason::signedOut:
                return QStringLiteral("session.state.ended.signedOut");
            }
            // Likewise, an unlisted end reason falls back to the text for a user's own stop.
            return QStringLiteral("session.state.ended.user");
          },
          [](const S::Failed& f) { return failureKey(f.failure); },
      },
      state.value);
}

QString stateText(const SessionState& state, const Localizer* localizer) {
  const QString key = stateKey(state);
  QVariantList args;
  // Reconnecting is the one state with an argument; for the others args stays empty, and the
  // branch below relies on that before reading args[0].
  if (const auto* r = std::get_if<SessionState::Reconnecting>(&state.value)) args << r->attempt;
  if (!localizer) {
    // Even without a localizer the attempt is handed to substitute, as "3" for the third, because
    // the reconnecting key contains a placeholder.
    return args.isEmpty() ? key : Localizer::substitute(key, {QString::number(args[0].toInt())});
  }
  return localizer->text(key, args);
}

Dot dot(const SessionState& state) {
  using S = SessionState;
  if (state.is<S::Idle>() || state.is<S::Ended>()) return Dot::muted;
  if (state.is<S::Live>()) return Dot::accent;
  if (state.is<S::Failed>()) return Dot::danger;
  // Everything in between lands here: Preparing, Connecting, Rotating, Stopping, Paused and
  // Reconnecting. A state added later would too, without any compile error.
  return Dot::warning;
}

Action action(const SessionState& state) {
  const auto* failed = std::get_if<SessionState::Failed>(&state.value);
  if (!failed) return Action::none;
  switch (failed->failure) {
    case SessionFailure::permission:
      return Action::openSettings;
    case SessionFailure::captureFailed:
    case SessionFailure::network:
    case SessionFailure::serverBusy:
      return Action::retry;
    // Failures that neither a retry nor the system settings are offered for, such as notSignedIn
    // or rateLimited, show no button. A new failure gets none until it is listed above.
    default:
      return Action::none;
  }
}

QString actionKey(Action action) {
  switch (action) {
    case Action::retry:
      return QStringLiteral("session.retry");
    case Action::openSettings:
      return QStringLiteral("session.openSettings");
    case Action::none:
      break;
  }
  return {};
}

}  // namespace quor::StatusBadge
