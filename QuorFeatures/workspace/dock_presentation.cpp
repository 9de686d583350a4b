/*
 * Maps a session state and two flags to the record the dock draws, and each button action to a
 * text key and a symbol name. make visits the state variant: states with a session under way go
 * through running, which locks the controls, failures go through failed, and idle and ended are
 * built in place with the controls unlocked. Nothing is stored between calls, so a new state needs
 * a fresh call to make. The strings placed in a record are keys, not display text, and the buttons
 * keep the order in which they are added.
 */
#include "dock_presentation.h"

#include "QuorFeatures/live/status_badge.h"

#include <type_traits>

namespace quor {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when an action is added. The empty return after it is reached only by a value outside the enum.
QString DockActions::titleKey(DockAction action) {
  switch (action) {
    case DockAction::start:
      return QStringLiteral("desktop.action.start");
    case DockAction::pause:
      return QStringLiteral("desktop.action.pause");
    case DockAction::resume:
      return QStringLiteral("desktop.action.resume");
    case DockAction::stop:
      return QStringLiteral("desktop.action.stop");
    case DockAction::reselectSource:
      return QStringLiteral("desktop.action.tryAgain");
    case DockAction::retry:
      return QStringLiteral("desktop.action.retry");
    case DockAction::openSettings:
      return QStringLiteral("desktop.action.openSettings");
    case DockAction::newSession:
      return QStringLiteral("desktop.action.newSession");
    case DockAction::share:
      return {};
    case DockAction::verifyEmail:
      return QStringLiteral("desktop.action.verifyEmail");
  }
  return {};
}

// Related actions share a symbol: start and resume both give "play.fill", reselectSource and retry
// both give "arrow.clockwise". The symbol therefore does not identify the action; the DockAction
// in the button does.
QString DockActions::systemImage(DockAction action) {
  switch (action) {
    case DockAction::start:
    case DockAction::resume:
      return QStringLiteral("play.fill");
    case DockAction::pause:
      return QStringLiteral("pause.fill");
    case DockAction::stop:
      return QStringLiteral("stop.fill");
    case DockAction::reselectSource:
    case DockAction::retry:
      return QStringLiteral("arrow.clockwise");
    case DockAction::openSettings:
      return QStringLiteral("gearshape");
    case DockAction::newSession:
      return QStringLiteral("plus");
    case DockAction::share:
      return QStringLiteral("square.and.arrow.up");
    case DockAction::verifyEmail:
      return QStringLiteral("envelope.badge");
  }
  return {};
}

// An action listed here shows no title of its own. share has to be in the set because titleKey
// returns an empty string for it.
bool DockActions::isIconOnly(DockAction action) {
  return action == DockAction::pause || action == DockAction::resume ||
         action == DockAction::stop || action == DockAction::share;
}

QString DockPresentation::failureKey(SessionFailure failure) {
  // The dock words two failures for the desktop; the rest read as the status badge does.
  switch (failure) {
    case SessionFailure::permission:
      return QStringLiteral("desktop.failure.permission");
    case SessionFailure::network:
      return QStringLiteral("desktop.failure.network");
    // Unlike the switches over actions, this one has a default on purpose: a failure added later
    // gets the badge's key without a change here.
    default:
      return StatusBadge::failureKey(failure);
  }
}

namespace {

// Supplies the second line below "desktop.dock.ended". A value outside the enum gives an empty
// string, which still counts as a present reasonKey, not as nullopt.
QString endReasonKey(EndReason reason) {
  switch (reason) {
    case EndReason::user:
      return QStringLiteral("desktop.dock.ended.user");
    case EndReason::continuedElsewhere:
      return QStringLiteral("desktop.dock.ended.elsewhere");
    case EndReason::idleTimeout:
      return QStringLiteral("desktop.dock.ended.idle");
    case EndReason::signedOut:
      return QStringLiteral("desktop.dock.ended.signedOut");
  }
  return {};
}

// The two flags are easy to swap: primary comes first, then enabled. button(DockAction::retry,
// false, true) is a secondary button that can be pressed.
DockButton button(DockAction action, bool primary, bool enabled) {
  return DockButton{action, primary, enabled};
}

// Sets controlsLocked through the final true and leaves the reason and hint absent; a caller that
// needs a hint adds it to the result, as the lost-source case does. The initialisers follow the
// field order of DockPresentation, so reordering the fields changes their meaning.
DockPresentation running(QString status, DockTone tone, std::vector<DockButton> buttons) {
  return DockPresentation{std::move(status),  std::nullopt, std::nullopt, tone,
                          std::move(buttons), true};
}

// Builds the row from a disabled share button onwards. A network failure with a transcript and
// canStart true gives share, a primary retry and a primary newSession; a permission failure under
// the same flags gives share, a primary openSettings, a secondary retry and a primary newSession.
DockPresentation failed(SessionFailure failure, bool hasTranscript, bool canStart) {
  DockPresentation p{
      DockPresentation::failureKey(failure),     std::nullopt, std::nullopt, DockTone::danger,
      {button(DockAction::share, false, false)}, false};
  // Permission and verification failures lead to their cause first; a secondary retry starts
  // again once the cause is fixed.
  if (failure == SessionFailure::emailNotVerified) {
    p.buttons.push_back(button(DockAction::verifyEmail, true, true));
    p.buttons.push_back(button(DockAction::retry, false, canStart));
    // Returning here keeps newSession out of the row for an unverified address, even when there is
    // a transcript.
    return p;
  }
  if (failure == SessionFailure::permission) {
    p.buttons.push_back(button(DockAction::openSettings, true, true));
    p.buttons.push_back(button(DockAction::retry, false, canStart));
  } else {
    p.buttons.push_back(button(DockAction::retry, true, canStart));
  }
  // A new session cannot act while a deletion is pending, and canStart says exactly that here.
  if (hasTranscript) p.buttons.push_back(button(DockAction::newSession, true, canStart));
  return p;
}

}  // namespace

DockPresentation DockPresentation::make(const SessionState& state, bool hasTranscript,
                                        bool canStart) {
  const auto share = [](bool enabled) { return button(DockAction::share, false, enabled); };
  const auto stop = [](bool enabled) { return button(DockAction::stop, false, enabled); };
  // The last branch takes whatever alternative the earlier ones leave and reads s.failure, so a
  // new state type without that member stops the build here until it gets its own branch.
  return std::visit(
      [&](const auto& s) -> DockPresentation {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, SessionState::Idle>) {
          DockPresentation p{QStringLiteral("desktop.dock.ready"),
                             std::nullopt,
                             std::nullopt,
                             DockTone::normal,
                             {share(false), button(DockAction::start, true, canStart)},
                             false};
          // In the idle state canStart can be false only because an account deletion is pending,
          // so the hint explains exactly that blocked start button.
          if (!canStart) p.hintKey = QStringLiteral("desktop.dock.hint.blocked");
          return p;
        } else if constexpr (std::is_same_v<S, SessionState::Preparing> ||
                             std::is_same_v<S, SessionState::Connecting>) {
          // There is no share button yet at this stage; stop is enabled so that an attempt to
          // connect can be abandoned.
          return running(QStringLiteral("desktop.dock.connecting"), DockTone::transitional,
                         {stop(true)});
        } else if constexpr (std::is_same_v<S, SessionState::Live>) {
          return running(QStringLiteral("desktop.dock.live"), DockTone::live,
                         {share(true), button(DockAction::pause, false, true), stop(true)});
        } else if constexpr (std::is_same_v<S, SessionState::Rotating> ||
                             std::is_same_v<S, SessionState::Reconnecting>) {
          // Share stays enabled as in the live state, but pause is left out until the session is
          // live again.
          return running(QStringLiteral("desktop.dock.reconnecting"), DockTone::transitional,
                         {share(true), stop(true)});
        } else if constexpr (std::is_same_v<S, SessionState::Paused>) {
          switch (s.reason) {
            case PauseReason::user:
              return running(QStringLiteral("desktop.dock.paused"), DockTone::normal,
                             {share(true), button(DockAction::resume, false, true), stop(true)});
            case PauseReason::interruption:
              // Only a pause made by the user offers resume; an interruption leaves share and
              // stop.
              return running(QStringLiteral("desktop.dock.interrupted"), DockTone::normal,
                             {share(true), stop(true)});
            case PauseReason::sourceLost: {
              // reselectSource takes the place that resume has in a user's pause.
              auto p = running(
                  QStringLiteral("desktop.dock.sourceLost"), DockTone::normal,
                  {share(true), button(DockAction::reselectSource, false, true), stop(true)});
              p.hintKey = QStringLiteral("desktop.dock.hint.sourceLost");
              return p;
            }
          }
          // Reached only by a reason outside the three enumerators; stop remains available even
          // then.
          return running(QStringLiteral("desktop.dock.paused"), DockTone::normal, {stop(true)});
        } else if constexpr (std::is_same_v<S, SessionState::Stopping>) {
          // The button stays in place but disabled, so a second stop cannot be requested from the
          // dock while the first is running.
          return running(QStringLiteral("desktop.dock.stopping"), DockTone::transitional,
                         {stop(false)});
        } else if constexpr (std::is_same_v<S, SessionState::Ended>) {
          DockPresentation p{QStringLiteral("desktop.dock.ended"),
                             endReasonKey(s.reason),
                             std::nullopt,
                             DockTone::normal,
                             {share(false)},
                             false};
          // Exactly one primary button follows share: newSession when there is a transcript, start
          // when there is none.
          p.buttons.push_back(hasTranscript ? button(DockAction::newSession, true, canStart)
                                            : button(DockAction::start, true, canStart));
          return p;
        } else {
          return failed(s.failure, hasTranscript, canStart);
        }
      },
      state.value);
}

}  // namespace quor
