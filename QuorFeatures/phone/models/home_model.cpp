/*
 * Decides which home screen may open now, which has to wait, and what is dropped. Direct openings
 * and quick entries end in open(), which puts the consent sheet in front when consent is lacking.
 * A destination that waits is shown from a dismissal callback: overlayDidDismiss() after an
 * overlay, consentSheetDidDismiss() after the consent sheet. Entertainment follows the same
 * pattern, presented once the subtitles sheet has gone. QuickEntryInbox feeds requests into
 * handle() and carries out the part that touches the session and the subtitles control.
 */
#include "home_model.h"

#include "QuorFeatures/live/status_badge.h"
#include "core/log/log.h"

namespace quor {

using S = SessionState;
using RouteKind = Route::Kind;

namespace {
void logQuickEntry(const QString& line) { log::info(Log::quickEntry(), "%1", pub(line)); }
}  // namespace

HomeModel::HomeModel(LiveSessionModel& session, SettingsStore* settings, QObject* parent)
    : QObject(parent), session_(&session), settings_(settings) {}

bool HomeModel::needsConsent() const {
  return settings_ && !settings_->settings().aiProcessingConsent();
}

// Writes to the tab selected now, so a caller that means the other tab must select it first.
void HomeModel::setPath(QList<AppRoute> path) {
  set(selectedTab_ == HomeTab::profile ? profilePath_ : homePath_, std::move(path));
}

void HomeModel::goBack() {
  // Edited as a copy, so that setPath() sees a difference from the stored path and notifies.
  QList<AppRoute> current = path();
  if (current.isEmpty()) return;
  current.removeLast();
  setPath(std::move(current));
}

// True means that the destination was parked in pendingDestination_ and the consent sheet shown
// instead, so the caller must not open it.
bool HomeModel::requireConsent(ConsentDestination destination) {
  if (!settings_ || settings_->settings().aiProcessingConsent()) return false;
  set(pendingDestination_, std::optional(destination));
  set(isConsentPresented_, true);
  return true;
}

void HomeModel::open(ConsentDestination destination) {
  if (requireConsent(destination)) return;
  set(flag(destination), true);
}

// Drops what would happen without a further tap: the automatic microphone, the automatic start and
// the queued destination. The destination behind the consent sheet is not touched.
void HomeModel::clearAutomatic() {
  set(autoMicRequested_, false);
  set(autoStartRequested_, false);
  set(queuedDestination_, std::optional<ConsentDestination>());
}

QuickEntryOutcome HomeModel::handle(QuickEntry entry, const Route& route) {
  // Answered before the route is looked at, so switching off works on any route. Nothing is
  // stopped here; the caller ends the session when it gets stopSubtitles.
  if (entry == QuickEntry::subtitlesOff) {
    return session_ && session_->isSubtitlesRunning() ? QuickEntryOutcome::stopSubtitles
                                                      : QuickEntryOutcome::nothingToStop;
  }
  // There is one slot, so a later entry during launch replaces the earlier one. routeChanged()
  // applies it when the route becomes ready.
  if (route.kind == RouteKind::launching) {
    set(pendingQuickEntry_, std::optional(entry));
    return QuickEntryOutcome::held;
  }
  if (route.kind != RouteKind::ready) return QuickEntryOutcome::dropped;
  // The automatic flags are set after this check, so an entry ignored because of a running session
  // leaves none behind.
  if (!session_ || !session_->canStart()) return QuickEntryOutcome::ignoredRunning;
  set(autoMicRequested_, entry == QuickEntry::faceToFace);
  set(autoStartRequested_, entry == QuickEntry::subtitlesOn);
  const ConsentDestination destination = entry == QuickEntry::faceToFace
                                             ? ConsentDestination::meeting
                                             : ConsentDestination::subtitleSheet;
  // The screen is already up, and the flags set above are there for it to take.
  if (flag(destination)) return QuickEntryOutcome::opened;
  // The consent sheet stays as it is and only its destination changes. If it was opened for the
  // meeting and subtitlesOn arrives, accepting now leads to the subtitles sheet.
  if (isConsentPresented_) {
    set(pendingDestination_, std::optional(destination));
    return QuickEntryOutcome::opened;
  }
  // The new screen waits until the open ones have gone: they are told to close here, and
  // overlayDidDismiss() opens the queued one.
  if (anyOverlay()) {
    set(queuedDestination_, std::optional(destination));
    set(isAssistantPresented_, false);
    set(isMeetingPresented_, false);
    set(isSubtitleSheetPresented_, false);
    return QuickEntryOutcome::opened;
  }
  open(destination);
  return QuickEntryOutcome::opened;
}

void HomeModel::overlayDidDismiss() {
  // With another overlay still up the destination stays queued for the next dismissal.
  if (!queuedDestination_ || anyOverlay()) return;
  // Taken out of the queue before opening, so that a later dismissal does not open it again.
  const ConsentDestination destination = *queuedDestination_;
  set(queuedDestination_, std::optional<ConsentDestination>());
  open(destination);
}

void HomeModel::acceptConsent() {
  // pendingDestination_ is kept on purpose: consentSheetDidDismiss() opens it once the sheet has
  // gone.
  if (settings_) settings_->update([](AppSettings& s) { s.setAiProcessingConsent(true); });
  set(isConsentPresented_, false);
}

void HomeModel::declineConsent() {
  set(pendingDestination_, std::optional<ConsentDestination>());
  set(isConsentPresented_, false);
  clearAutomatic();
}

void HomeModel::consentSheetDidDismiss() {
  // This is the path after declineConsent(), which has already emptied the destination.
  if (!pendingDestination_) {
    clearAutomatic();
    return;
  }
  const ConsentDestination destination = *pendingDestination_;
  set(pendingDestination_, std::optional<ConsentDestination>());
  // The sheet can also close without an answer. The destination is then still set but consent is
  // missing, so nothing opens.
  if (settings_ && !settings_->settings().aiProcessingConsent()) {
    clearAutomatic();
    return;
  }
  set(flag(destination), true);
}

void HomeModel::routeChanged(const Route& route) {
  if (route.kind == RouteKind::ready) {
    if (pendingQuickEntry_) {
      // Copied and cleared first, as handle() takes the entry as a new request on the ready route.
      const QuickEntry entry = *pendingQuickEntry_;
      set(pendingQuickEntry_, std::optional<QuickEntry>());
      const QuickEntryOutcome outcome = handle(entry, route);
      logQuickEntry(QuickEntryOutcomes::logLine(entry, outcome));
    }
    return;
  }
  if (pendingQuickEntry_) {
    logQuickEntry(QuickEntryOutcomes::logLine(*pendingQuickEntry_, QStringLiteral("dropped")));
    set(pendingQuickEntry_, std::optional<QuickEntry>());
  }
  // Any route but ready, launching included, clears the navigation, overlays, waiting requests and
  // note.
  reset();
}

void HomeModel::sceneEnteredBackground() {
  if (pendingQuickEntry_) {
    logQuickEntry(QuickEntryOutcomes::logLine(*pendingQuickEntry_, QStringLiteral("dropped")));
    set(pendingQuickEntry_, std::optional<QuickEntry>());
  }
  // An entry the user left behind must not switch on the microphone or start subtitles on return.
  clearAutomatic();
}

void HomeModel::subtitleSessionWentLive() {
  set(isEntertainmentPending_, true);
  set(isSubtitleSheetPresented_, false);
}

void HomeModel::subtitleSheetDidDismiss() {
  // The pending flag tells a sheet that closed for a live session from one the user closed; only
  // the first leads to the entertainment screen.
  if (!isEntertainmentPending_) return;
  set(isEntertainmentPending_, false);
  set(isEntertainmentPresented_, true);
}

void HomeModel::sessionEnded() {
  // The mode of the note comes from the session's request, so without one there is nothing to
  // record.
  if (!session_ || !session_->request()) return;
  const TranslationMode mode = session_->request()->mode();
  if (isEntertainmentPresented_) {
    set(isEntertainmentPresented_, false);
    set(isEntertainmentPending_, false);
  } else if (isEntertainmentPending_) {
    set(isEntertainmentPending_, false);
  } else if (isMeetingPresented_ || isSubtitleSheetPresented_) {
    // No home note is made while the meeting or the subtitles sheet is up. If the session ends
    // between going live and the sheet's dismissal, the branch above clears the pending flag
    // instead, so entertainment does not appear.
    return;
  }
  setNote(note(session_->state(), mode));
}

void HomeModel::reset() {
  set(selectedTab_, HomeTab::home);
  set(homePath_, QList<AppRoute>());
  set(profilePath_, QList<AppRoute>());
  for (bool* f : {&isAssistantPresented_, &isConsentPresented_, &isMeetingPresented_,
                  &isSubtitleSheetPresented_, &isEntertainmentPresented_, &isEntertainmentPending_,
                  &autoMicRequested_, &autoStartRequested_}) {
    set(*f, false);
  }
  set(pendingDestination_, std::optional<ConsentDestination>());
  set(pendingQuickEntry_, std::optional<QuickEntry>());
  set(queuedDestination_, std::optional<ConsentDestination>());
  setNote(std::nullopt);
}

std::optional<HomeNote> HomeModel::note(const SessionState& state, TranslationMode mode) {
  if (state.is<S::Failed>()) return HomeNote{state, mode};
  // Of the ends without failure, these two give a note. For any other the result is empty, which
  // also removes an older note when sessionEnded() stores it.
  if (const auto* ended = std::get_if<S::Ended>(&state.value);
      ended &&
      (ended->reason == EndReason::continuedElsewhere || ended->reason == EndReason::idleTimeout)) {
    return HomeNote{state, mode};
  }
  return std::nullopt;
}

std::optional<HomeNoteAction> HomeModel::action(const HomeNote& note) {
  const auto* failed = std::get_if<S::Failed>(&note.state.value);
  if (!failed) return std::nullopt;
  switch (failed->failure) {
    case SessionFailure::permission:
      return HomeNoteAction::openAppSettings;
    case SessionFailure::network:
    case SessionFailure::serverBusy:
      return HomeNoteAction::retry;
    default:
      return std::nullopt;
  }
}

QString HomeModel::message(const HomeNote& note, const Localizer* localizer) {
  return StatusBadge::stateText(note.state, localizer);
}

void HomeModel::perform(HomeNoteAction action, const std::function<void()>& openAppSettings) {
  if (action == HomeNoteAction::openAppSettings) {
    if (openAppSettings) openAppSettings();
    return;
  }
  // Retry reopens the screen of the failed mode and does not restart the session itself. It goes
  // through open(), so consent is checked again.
  if (note_ && note_->mode == TranslationMode::conversation) {
    openMeeting();
  } else {
    openSubtitleSheet();
  }
}

QuickEntryInbox::QuickEntryInbox(std::function<Route()> route, HomeModel& home,
                                 LiveSessionModel& session, SubtitlesControlPublisher& control,
                                 std::function<QCoro::Task<void>()> endSubtitles,
                                 std::function<void()> dumpLog)
    : route_(std::move(route)),
      home_(&home),
      session_(&session),
      control_(control),
      endSubtitles_(std::move(endSubtitles)),
      dumpLog_(std::move(dumpLog)) {}

QCoro::Task<void> QuickEntryInbox::receive(QuickEntry entry) {
  if (!home_) co_return;
  const QuickEntryOutcome outcome = home_->handle(entry, route_());
  logQuickEntry(QuickEntryOutcomes::logLine(entry, outcome));
  if (dumpLog_) dumpLog_();
  // The outcome is logged before the session is ended, and the control is published after the
  // wait, so it shows the state that the stop left behind.
  if (outcome == QuickEntryOutcome::stopSubtitles && endSubtitles_) {
    auto ending = endSubtitles_();
    co_await std::move(ending);
  }
  if ((entry == QuickEntry::subtitlesOn || entry == QuickEntry::subtitlesOff) && session_) {
    control_.publish(session_->isSubtitlesRunning(), true);
  }
}

void QuickEntryInbox::redrawControl() {
  if (session_) control_.publish(session_->isSubtitlesRunning(), true);
  if (dumpLog_) dumpLog_();
}

}  // namespace quor
