/*
 * Turns share events into changes of ShareState and an ordered list of effects. reduce() hands
 * each event to one handler; the handlers start a create or a repoint, and the Succeeded or Failed
 * answer comes back to them with the requestID that was sent. inFlight remembers which kind of
 * call is awaited, and requestID tells its answer from those of calls replaced since. Phase
 * changes go through setPhase, which also adds the log effects. button() reads the phase and the
 * server session without changing them.
 */
#include "core/share/share_reducer.h"

namespace quor {

std::optional<SharingCode> SharePhase::code() const {
  if (const auto* r = std::get_if<Ready>(&value)) return r->code;
  return std::nullopt;
}

// The final else stands for Creating, so a new phase needs its own branch or it is logged as
// creating.
QString SharePhase::logName() const {
  return std::visit(
      [](const auto& p) -> QString {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, Ready>) {
          return QStringLiteral("ready");
        } else if constexpr (std::is_same_v<T, Error>) {
          return QStringLiteral("error");
        } else if constexpr (std::is_same_v<T, Idle>) {
          return QStringLiteral("idle");
        } else {
          return QStringLiteral("creating");
        }
      },
      value);
}

namespace ShareReducer {
namespace {

using Effects = QList<ShareEffect>;

ShareEffect log(QString line) { return {ShareEffect::Log{std::move(line)}}; }

// The given lines come before the share_state line, which appears only when the phase's name
// changes. Going from ready with one code to ready with another, or between two kinds of error,
// adds no share_state line.
void setPhase(ShareState& state, SharePhase phase, const QStringList& lines, Effects& out) {
  const QString oldName = state.phase.logName();
  state.phase = std::move(phase);
  for (const auto& line : lines) out.append(log(line));
  if (state.phase.logName() != oldName) {
    out.append(log(QStringLiteral("share_state ") + state.phase.logName()));
  }
}

// Uses state.requestID as it stands, so callers raise it first; otherwise the answer to a replaced
// call would pass isCurrent.
void send(const ShareState& state, const QString& sessionId, std::optional<SharingCode> code,
          Duration delay, Effects& out) {
  out.append({ShareEffect::Send{ShareCall{sessionId, std::move(code)}, state.requestID, delay}});
}

void startCreate(ShareState& state, Effects& out) {
  const QString session = state.serverSession.value_or(QString());
  state.inFlight = ShareInFlight{ShareInFlight::Create{session, false}};
  state.holdsStopError = false;
  ++state.requestID;
  setPhase(state, SharePhase::creating(), {}, out);
  send(state, session, std::nullopt, Duration::zero(), out);
}

// Leaves the phase alone, so the code stays ready while the move runs. Raising requestID makes the
// answer to an earlier call stale.
void startRepoint(ShareState& state, const QString& sessionId, const SharingCode& code, int attempt,
                  Duration delay, Effects& out) {
  state.inFlight = ShareInFlight{ShareInFlight::Repoint{sessionId, code, attempt}};
  ++state.requestID;
  send(state, sessionId, code, delay, out);
}

// requestID stays as it is: the empty inFlight already turns away late answers, and restarting the
// count could let an old answer match a new call.
void resetSession(ShareState& state) {
  state.serverSession.reset();
  state.inFlight.reset();
  state.holdsStopError = false;
}

Effects onServerSession(ShareState& state, const std::optional<QString>& id) {
  const auto previous = state.serverSession;
  state.serverSession = id;
  const auto code = state.code();
  // Without a code only the session is stored, and onSucceeded compares it when a create finishes.
  // Session A, then none, then A again does repoint, because only the value just before is
  // compared.
  if (!code || !id || id == previous) return {};
  Effects out;
  startRepoint(state, *id, *code, 0, Duration::zero(), out);
  return out;
}

Effects onSessionState(ShareState& state, const SessionState& session) {
  Effects out;
  // Cancel and close go out even when nothing is in flight. Preparing, below, leaves the sheet
  // open and cancels only a pending call; the remaining session states change nothing.
  if (session.is<SessionState::Stopping>() || session.is<SessionState::Ended>() ||
      session.is<SessionState::Failed>()) {
    resetSession(state);
    setPhase(state, SharePhase::idle(), {}, out);
    out.append({ShareEffect::CancelRequest{}});
    out.append({ShareEffect::CloseSheet{}});
  } else if (session.is<SessionState::Preparing>()) {
    // Read before resetSession, which clears inFlight.
    const bool wasInFlight = state.inFlight.has_value();
    resetSession(state);
    setPhase(state, SharePhase::idle(), {}, out);
    if (wasInFlight) out.append({ShareEffect::CancelRequest{}});
  }
  return out;
}

bool isCurrent(const ShareState& state, std::int64_t requestID) {
  // Both tests are needed: after a reset requestID still equals that of the last call, and after a
  // replacement inFlight is set but belongs to a newer ID.
  return state.inFlight && requestID == state.requestID;
}

Effects onSucceeded(ShareState& state, const ShareEvent::Succeeded& answer) {
  if (!isCurrent(state, answer.requestID)) return {};
  // A copy, because the reset on the next line destroys the stored call that is still read below.
  const ShareInFlight call = *state.inFlight;
  state.inFlight.reset();
  const auto code = SharingCode::make(answer.code);
  Effects out;
  if (const auto* repoint = std::get_if<ShareInFlight::Repoint>(&call.value)) {
    (void)repoint;
    if (code) {
      setPhase(state, SharePhase::ready(*code), {QStringLiteral("share_repoint ok")}, out);
    } else {
      // Makes the next Open keep this error instead of creating a new share; see onOpen.
      state.holdsStopError = true;
      setPhase(state, SharePhase::error(ShareErrorKind::network),
               {QStringLiteral("share_repoint failed INVALID_CODE")}, out);
    }
    return out;
  }
  const auto& create = std::get<ShareInFlight::Create>(call.value);
  if (!code) {
    setPhase(state, SharePhase::error(ShareErrorKind::network),
             {QStringLiteral("share_create INVALID_CODE")}, out);
    return out;
  }
  setPhase(state, SharePhase::ready(*code), {}, out);
  // The engine rotated while the create was under way: move the new code along at once.
  if (state.serverSession && *state.serverSession != create.sessionId) {
    startRepoint(state, *state.serverSession, *code, 0, Duration::zero(), out);
  }
  return out;
}

Effects onFailed(ShareState& state, const ShareEvent::Failed& answer) {
  if (!isCurrent(state, answer.requestID)) return {};
  const ShareInFlight call = *state.inFlight;
  state.inFlight.reset();
  const ShareFailure& failure = answer.failure;
  Effects out;
  if (const auto* create = std::get_if<ShareInFlight::Create>(&call.value)) {
    const QString line = QStringLiteral("share_create ") + failure.logCode();
    if (failure.is<ShareFailure::RateLimited>()) {
      setPhase(state, SharePhase::error(ShareErrorKind::rateLimited), {line}, out);
    } else if (failure.is<ShareFailure::SessionNotFound>()) {
      if (create->retried) {
        setPhase(state, SharePhase::error(ShareErrorKind::notReady), {line}, out);
      } else {
        // Retried once, against whichever session is current by now. The true below makes a second
        // SessionNotFound end in notReady.
        const QString target = state.serverSession.value_or(create->sessionId);
        state.inFlight = ShareInFlight{ShareInFlight::Create{target, true}};
        state.holdsStopError = false;
        ++state.requestID;
        setPhase(state, SharePhase::creating(), {line}, out);
        send(state, target, std::nullopt, notFoundRetryDelay, out);
      }
    } else {
      setPhase(state, SharePhase::error(ShareErrorKind::network), {line}, out);
    }
    return out;
  }
  const auto& repoint = std::get<ShareInFlight::Repoint>(call.value);
  if (failure.is<ShareFailure::Terminal>()) {
    state.holdsStopError = true;
    setPhase(state, SharePhase::error(ShareErrorKind::network),
             {QStringLiteral("share_repoint failed ") + failure.logCode()}, out);
  } else if (repoint.attempt <= 2) {
    // Attempts 0, 1 and 2 are followed by attempts 1, 2 and 3 after 1, 2 and 4 s; a failed attempt
    // 3 gives up below. The limit matches the length of repointDelays, whose at() throws past the
    // end. SessionNotFound and RateLimited are retried here too.
    const int next = repoint.attempt + 1;
    setPhase(state, SharePhase::ready(repoint.code),
             {QStringLiteral("share_repoint retry ") + QString::number(next)}, out);
    // The session of the failed call is still the one to use: a newer one would have replaced this
    // call through onServerSession.
    startRepoint(state, repoint.sessionId, repoint.code, next,
                 repointDelays.at(static_cast<std::size_t>(repoint.attempt)), out);
  } else {
    // Giving up keeps the code ready and sets no holdsStopError; the next new session starts over
    // at attempt 0.
    setPhase(state, SharePhase::ready(repoint.code),
             {QStringLiteral("share_repoint failed ") + failure.logCode()}, out);
  }
  return out;
}

Effects onOpen(ShareState& state) {
  if (state.phase.is<SharePhase::Ready>() || state.phase.is<SharePhase::Creating>()) return {};
  Effects out;
  // A failed move is held for one Open, which spends the flag and leaves the error in place. The
  // Open after that starts a create if there is a session.
  if (state.holdsStopError) {
    state.holdsStopError = false;
    setPhase(state, SharePhase::error(ShareErrorKind::network), {}, out);
  } else if (!state.serverSession) {
    setPhase(state, SharePhase::error(ShareErrorKind::notReady), {}, out);
  } else {
    startCreate(state, out);
  }
  return out;
}

Effects onRetry(ShareState& state) {
  if (!state.phase.is<SharePhase::Error>()) return {};
  Effects out;
  if (!state.serverSession) {
    setPhase(state, SharePhase::error(ShareErrorKind::notReady), {}, out);
  } else {
    // Unlike Open, a retry does not stop at holdsStopError: startCreate clears it and sends at
    // once.
    startCreate(state, out);
  }
  return out;
}

}  // namespace

QList<ShareEffect> reduce(ShareState& state, const ShareEvent& event) {
  return std::visit(
      [&state](const auto& e) -> Effects {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ShareEvent::ServerSessionChanged>) {
          return onServerSession(state, e.id);
        } else if constexpr (std::is_same_v<T, ShareEvent::SessionStateChanged>) {
          return onSessionState(state, e.state);
        } else if constexpr (std::is_same_v<T, ShareEvent::Succeeded>) {
          return onSucceeded(state, e);
        } else if constexpr (std::is_same_v<T, ShareEvent::Failed>) {
          return onFailed(state, e);
        } else if constexpr (std::is_same_v<T, ShareEvent::Open>) {
          return onOpen(state);
        } else {
          // RetryTapped ends here, as would a new event type without a branch of its own.
          return onRetry(state);
        }
      },
      event.value);
}

ShareButtonLook button(const SessionState& session, const ShareState& state) {
  const bool ready = state.phase.is<SharePhase::Ready>();
  if (session.is<SessionState::Live>() || session.is<SessionState::Paused>() ||
      session.is<SessionState::Reconnecting>()) {
    return {state.serverSession.has_value(), ready};
  }
  if (session.is<SessionState::Preparing>() || session.is<SessionState::Connecting>() ||
      session.is<SessionState::Rotating>()) {
    // Disabled, yet a ready code still shows as sharing, for instance while the session rotates.
    return {false, ready};
  }
  return ShareButtonLook::off();
}

}  // namespace ShareReducer
}  // namespace quor
