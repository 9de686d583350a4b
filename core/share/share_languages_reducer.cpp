/*
 * Keeps an editable list of share languages in step with the server's list, as a state machine
 * without input or output of its own. reduce changes the state in place and returns effects for
 * the caller to run; time comes in with the events. The draft is what the user edits and saved is
 * the last list the server gave; the difference between them allows an apply. Fetches and applies
 * carry growing request ids, and an answer counts only while its id is in flight, so result events
 * must bring back the id of their effect.
 */
#include "core/share/share_languages_reducer.h"

namespace quor {

namespace {

// Used for comparisons in which order and duplicates must not matter: "de, fr" and "fr, de" are
// the same selection.
QSet<LanguageCode> toSet(const QList<LanguageCode>& list) { return {list.begin(), list.end()}; }

}  // namespace

QList<LanguageCode> ShareLanguagesState::extraLanguages() const {
  // Until the default language is known there is nothing to filter out, so the draft is returned
  // whole.
  if (!status || !status->defaultLanguage) return draft;
  QList<LanguageCode> out;
  for (const auto& language : draft) {
    if (language != *status->defaultLanguage) out.append(language);
  }
  return out;
}

// A missing status does not hide the block: it shows while the first answer is awaited, and goes
// once a status says disabled.
bool ShareLanguagesState::isBlockVisible() const {
  return code && !isFeatureHidden && (!status || status->isEnabled);
}

bool ShareLanguagesState::isLoaded() const {
  // Callers rely on this check before they dereference status and its default language, so all
  // three conditions must stay.
  return status && status->isEnabled && status->defaultLanguage;
}

std::optional<LanguageCode> ShareLanguagesState::defaultLanguage() const {
  return status ? status->defaultLanguage : std::nullopt;
}

int ShareLanguagesState::maxLanguages() const { return status ? status->maxLanguages : 5; }

bool ShareLanguagesState::isAtMax() const {
  // The default language takes one of the places, hence the minus one: with a maximum of 5, four
  // extra languages fill the list and three leave room for one more.
  return isLoaded() && extraLanguages().size() >= maxLanguages() - 1;
}

bool ShareLanguagesState::canAdd() const {
  return isLoaded() && extraLanguages().size() < maxLanguages() - 1 && !removalWarning;
}

bool ShareLanguagesState::canApply() const {
  return isLoaded() && !isApplying && toSet(extraLanguages()) != toSet(saved);
}

QSet<LanguageCode> ShareLanguagesState::pickerExcluded() const {
  auto out = toSet(draft);
  if (isLoaded()) out.insert(*status->defaultLanguage);
  return out;
}

QList<ShareLanguageRow> ShareLanguagesState::rows() const {
  if (!isLoaded()) return {};
  const auto counted = [this](const LanguageCode& language) {
    // Stale counts are shown as unknown rather than as an old number. The lambda dereferences
    // status, which the isLoaded check above allows.
    return countsAreStale() ? ShareViewerCount::unknown()
                            : ShareViewerCount::count(status->viewers(language));
  };
  QList<ShareLanguageRow> out;
  out.append({*status->defaultLanguage, true, counted(*status->defaultLanguage)});
  for (const auto& language : extraLanguages()) {
    out.append({language, false,
                saved.contains(language) ? counted(language) : ShareViewerCount::notApplied()});
  }
  return out;
}

namespace ShareLanguagesReducer {
namespace {

using Effects = QList<ShareLanguagesEffect>;
using State = ShareLanguagesState;

ShareLanguagesEffect log(QString line) { return {ShareLanguagesEffect::Log{std::move(line)}}; }

Effects fetchIfDue(State& state, Duration at, bool keepPolling) {
  // No poll is scheduled here either, so polling stops until a later event calls this again under
  // better conditions.
  if (!state.code || !state.isActive || state.stoppedForFlagOff) return {};
  // A request in flight blocks another however old it is; otherwise a new one must wait for
  // pollDebounce since the last start. A fired timer is used up, so with keepPolling the next one
  // is scheduled even though this fetch is skipped; without that, polling would end here.
  if (state.inFlightStatus || (state.lastPollStart && at - *state.lastPollStart < pollDebounce)) {
    if (keepPolling) return {{ShareLanguagesEffect::SchedulePoll{pollInterval}}};
    return {};
  }
  ++state.statusRequestID;
  state.inFlightStatus = state.statusRequestID;
  // The next poll is scheduled together with the fetch, so polling goes on whether the answer
  // succeeds, fails or never comes.
  state.lastPollStart = at;
  return {{ShareLanguagesEffect::FetchStatus{*state.code, state.statusRequestID}},
          {ShareLanguagesEffect::SchedulePoll{pollInterval}}};
}

void resetFor(State& state, std::optional<SharingCode> code) {
  State fresh;
  fresh.code = std::move(code);
  fresh.isActive = state.isActive;
  // The counters survive the reset so that ids are not reused. If the former code's fetch was 3,
  // the next one is 4, and a late answer to 3 is dropped instead of being taken for the new
  // code's.
  fresh.statusRequestID = state.statusRequestID;
  fresh.applyRequestID = state.applyRequestID;
  state = std::move(fresh);
}

Effects startApply(State& state) {
  if (!state.code) return {};
  state.isApplying = true;
  state.error.reset();
  // Cleared at the start, so that afterwards it tells only of edits made while this request is
  // under way.
  state.editedDuringApply = false;
  ++state.applyRequestID;
  state.inFlightApply = state.applyRequestID;
  return {{ShareLanguagesEffect::Apply{*state.code, state.extraLanguages(), state.applyRequestID}}};
}

Effects onCodeChanged(State& state, const ShareLanguagesEvent::CodeChanged& e) {
  if (!e.code) {
    if (!state.code) return {};
    resetFor(state, std::nullopt);
    return {{ShareLanguagesEffect::CancelPoll{}}};
  }
  // A repeated event with the same code must not reset, or the user's unsaved draft would be lost.
  if (e.code == state.code) return {};
  resetFor(state, e.code);
  return fetchIfDue(state, e.at, false);
}

Effects onStatusLoaded(State& state, const ShareLanguagesEvent::StatusLoaded& e) {
  // An empty optional equals no id, so answers arriving after the request was forgotten are
  // dropped too.
  if (state.inFlightStatus != e.requestID) return {};
  state.inFlightStatus.reset();
  state.failedPolls = 0;
  state.error.reset();
  // This must run before saved is overwritten, since it asks whether the draft still matches the
  // previous list. With saved "de", draft "de, fr" and a new list "de, it", the edit is kept and
  // only saved changes.
  if (!state.isApplying && toSet(state.extraLanguages()) == toSet(state.saved)) {
    state.draft = e.status.languages;
  }
  state.saved = e.status.languages;
  state.status = e.status;
  if (!e.status.isEnabled) {
    // From here on fetchIfDue refuses to poll; SheetOpened lifts this and tries again.
    state.stoppedForFlagOff = true;
    return {{ShareLanguagesEffect::CancelPoll{}}};
  }
  // An enabled status brings back a block that a FeatureDisabled apply failure had hidden.
  state.isFeatureHidden = false;
  return {};
}

Effects onAdd(State& state, const LanguageCode& language) {
  if (!state.canAdd() || !isCatalogLanguage(language) || state.draft.contains(language) ||
      language == state.defaultLanguage()) {
    return {};
  }
  state.draft.append(language);
  if (state.isApplying) state.editedDuringApply = true;
  return {};
}

Effects onRemove(State& state, const LanguageCode& language) {
  if (state.status && state.status->defaultLanguage == language) return {};
  // removeOne tells whether the language was there, so removing an absent one does not count as an
  // edit.
  if (state.draft.removeOne(language) && state.isApplying) state.editedDuringApply = true;
  return {};
}

Effects onApplied(State& state, const ShareLanguagesEvent::Applied& e) {
  if (state.inFlightApply != e.requestID) return {};
  state.inFlightApply.reset();
  state.isApplying = false;
  state.saved = e.saved.languages;
  // Edits made during the request win over the answer. If "de" was applied and "fr" added
  // meanwhile, the draft keeps both, saved holds "de", and the difference can be applied next.
  if (!state.editedDuringApply) state.draft = e.saved.languages;
  state.editedDuringApply = false;
  Effects out{log(QStringLiteral("share_languages apply ok"))};
  out.append(fetchIfDue(state, e.at, false));
  return out;
}

Effects onApplyFailed(State& state, const ShareLanguagesEvent::ApplyFailed& e) {
  if (state.inFlightApply != e.requestID) return {};
  state.inFlightApply.reset();
  state.isApplying = false;
  // A disabled feature hides the block instead of showing an error. In both branches draft and
  // saved stay as they were, so the selection is not lost.
  if (e.failure.is<ShareLanguagesFailure::FeatureDisabled>()) {
    state.isFeatureHidden = true;
  } else {
    state.error = e.failure;
  }
  return {log(QStringLiteral("share_languages apply failed ") + e.failure.logCode())};
}

Effects onApplyTapped(State& state) {
  if (!state.isLoaded() || state.isApplying) return {};
  const auto extra = state.extraLanguages();
  if (toSet(extra) == toSet(state.saved)) return {};
  QList<RemovalWarning> warnings;
  // Stale counts give no warnings, so the apply then starts at once. Otherwise each saved language
  // missing from the draft is checked: with "de, fr" saved, "de" left and 2 viewers on "fr", one
  // warning is stored and the apply waits for ConfirmRemoval.
  if (!state.countsAreStale()) {
    for (const auto& language : state.saved) {
      if (extra.contains(language)) continue;
      const int viewers = state.status->viewers(language);
      if (viewers > 0) warnings.append({language, viewers});
    }
  }
  if (warnings.isEmpty()) return startApply(state);
  state.removalWarning = std::move(warnings);
  return {};
}

}  // namespace

QList<ShareLanguagesEffect> reduce(ShareLanguagesState& state, const ShareLanguagesEvent& event) {
  using E = ShareLanguagesEvent;
  return std::visit(
      [&state](const auto& e) -> Effects {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::CodeChanged>) {
          return onCodeChanged(state, e);
        } else if constexpr (std::is_same_v<T, E::SheetOpened>) {
          state.stoppedForFlagOff = false;
          return fetchIfDue(state, e.at, false);
        } else if constexpr (std::is_same_v<T, E::ActivityChanged>) {
          if (!e.active) {
            state.isActive = false;
            // Forgetting the request makes its late answer void and keeps it from blocking the
            // fetch on return.
            state.inFlightStatus.reset();
            return {{ShareLanguagesEffect::CancelPoll{}}};
          }
          state.isActive = true;
          // Going inactive cancelled the timer, so keepPolling is needed to start one even when
          // the debounce skips the fetch.
          return fetchIfDue(state, e.at, true);
        } else if constexpr (std::is_same_v<T, E::PollTimerFired>) {
          return fetchIfDue(state, e.at, true);
        } else if constexpr (std::is_same_v<T, E::StatusLoaded>) {
          return onStatusLoaded(state, e);
        } else if constexpr (std::is_same_v<T, E::StatusFailed>) {
          if (state.inFlightStatus != e.requestID) return {};
          state.inFlightStatus.reset();
          ++state.failedPolls;
          return {log(QStringLiteral("share_status failed ") + e.failure.logCode())};
        } else if constexpr (std::is_same_v<T, E::StatusCancelled>) {
          // A cancellation is not counted in failedPolls and leaves a newer request alone.
          if (state.inFlightStatus == e.requestID) state.inFlightStatus.reset();
          return {};
        } else if constexpr (std::is_same_v<T, E::Add>) {
          return onAdd(state, e.language);
        } else if constexpr (std::is_same_v<T, E::Remove>) {
          return onRemove(state, e.language);
        } else if constexpr (std::is_same_v<T, E::Applied>) {
          return onApplied(state, e);
        } else if constexpr (std::is_same_v<T, E::ApplyFailed>) {
          return onApplyFailed(state, e);
        } else if constexpr (std::is_same_v<T, E::SheetClosed>) {
          // Closing drops unsaved edits. Clearing editedDuringApply also lets an apply still under
          // way set the draft when it succeeds.
          state.draft = state.saved;
          state.removalWarning.reset();
          state.error.reset();
          state.editedDuringApply = false;
          return {};
        } else if constexpr (std::is_same_v<T, E::ApplyTapped>) {
          return onApplyTapped(state);
        } else if constexpr (std::is_same_v<T, E::ConfirmRemoval>) {
          // Without an open warning there is nothing to confirm, so a second confirmation does not
          // start a second apply.
          if (!state.removalWarning) return {};
          state.removalWarning.reset();
          return startApply(state);
        } else {
          // The remaining event only takes the warning away: nothing is applied, and the draft
          // keeps its removals.
          state.removalWarning.reset();
          return {};
        }
      },
      event.value);
}

}  // namespace ShareLanguagesReducer
}  // namespace quor
