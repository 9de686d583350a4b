/*
 * Works on an editable copy of the stored language pair and topic and carries it into a live
 * subtitles session. With the start purpose a chosen pair goes to the settings at once; with the
 * edit purpose it stays in the draft until apply() saves it or cancelEdit() restores the stored
 * one. start() raises isStarting_, and sessionStateChanged() acts on session states only under
 * that flag, ending in a handover to the home model, an error or a quiet stop. prepare() sets the
 * purpose that these methods test, so it comes before them.
 */
#include "entertainment_model.h"

#include "QuorFeatures/live/status_badge.h"
#include "core/context/context_merge.h"
#include "core/localization/localizer.h"

namespace quor {

using S = SessionState;

EntertainmentModel::EntertainmentModel(LiveSessionModel& session, HomeModel& home,
                                       TopicModel* topics, const Localizer* localizer,
                                       QObject* parent)
    : QObject(parent), session_(&session), home_(&home), topics_(topics), localizer_(localizer) {
  // Read in the body because storedPair() reaches the settings through session_, which has to be
  // set first.
  draftPair_ = storedPair();
  draftTopic_ = storedTopic();
  // The error's text is looked up in the interface language.
  if (localizer_)
    connect(localizer_, &Localizer::languageChanged, this, &EntertainmentModel::changed);
}

std::optional<ContextPresetID> EntertainmentModel::storedTopic() const {
  if (!topics_) return std::nullopt;
  return topics_->settings().settings().entertainmentTopic();
}

void EntertainmentModel::updateDraftPair(LanguagePair pair) {
  set(draftPair_, pair);
  // An edit must leave the settings alone: cancelEdit() reads the old pair back from them, and
  // apply() compares the draft with them to see whether anything changed.
  if (purpose_ == SubtitleSheetPurpose::start) {
    settings().update([&](AppSettings& s) { s.entertainmentPair = pair; });
  }
}

void EntertainmentModel::prepare(SubtitleSheetPurpose purpose) {
  set(purpose_, purpose);
  set(draftPair_, storedPair());
  set(draftTopic_, storedTopic());
  set(error_, std::optional<SubtitleSheetError>());
}

void EntertainmentModel::cancelEdit() {
  set(draftPair_, storedPair());
  set(draftTopic_, storedTopic());
}

void EntertainmentModel::chooseTopic(const std::optional<ContextPresetID>& topic) {
  set(draftTopic_, topic);
  // As with the pair, an edit keeps the topic in the draft, and apply() selects it later.
  if (purpose_ == SubtitleSheetPurpose::start && topics_) {
    topics_->select(topic, ContextMode::entertainment, true);
  }
}

namespace {
// Null means that the source names no specific language. The pointer looks into the source passed
// in, so it must not be used after that object is gone or overwritten.
const LanguageCode* specificCode(const SourceLanguage& source) {
  if (const auto* specific = std::get_if<SourceLanguage::Specific>(&source.value)) {
    return &specific->code;
  }
  return nullptr;
}
}  // namespace

void EntertainmentModel::setSource(const SourceLanguage& source) {
  // The two sides of a pair must differ. With a draft of English to German, choosing German as the
  // source is ignored; a source without a specific language passes.
  if (const auto* code = specificCode(source); code && *code == draftPair_.target) return;
  updateDraftPair(LanguagePair{source, draftPair_.target});
}

void EntertainmentModel::setTarget(const LanguageCode& target) {
  // The same rule from the other side: with English to German, the target cannot become English.
  if (const auto* code = specificCode(draftPair_.source); code && *code == target) return;
  updateDraftPair(LanguagePair{draftPair_.source, target});
}

void EntertainmentModel::swap() {  // NOLINT(bugprone-exception-escape)
  // Without a specific source there is no language to put on the target side, so the draft stays
  // as it is. canSwap() reports the same condition.
  const auto* code = specificCode(draftPair_.source);
  if (!code) return;
  // English to German becomes German to English. The new pair is built in full, with a copy of the
  // code, before the draft that the pointer looks into is overwritten.
  updateDraftPair(LanguagePair{SourceLanguage::specific(draftPair_.target), *code});
}

bool EntertainmentModel::canSwap() const { return specificCode(draftPair_.source) != nullptr; }

bool EntertainmentModel::usesMicrophoneFallback() const {
  return !session_->deps().platform().isSystemAudioAvailable();
}

std::optional<QString> EntertainmentModel::draftTopicName() const {
  if (!topics_) return std::nullopt;
  const auto preset = topics_->preset(draftTopic_);
  if (!preset) return std::nullopt;
  return preset->name;
}

SubtitleStyle EntertainmentModel::style() const { return settings().settings().subtitle; }

// The style has no draft: it is saved at once and cancelEdit() does not undo it. There is no field
// here for set() to compare, so changed() is emitted even for an equal style.
void EntertainmentModel::setStyle(const SubtitleStyle& style) {
  settings().update([&](AppSettings& s) { s.subtitle = style; });
  emit changed();
}

QCoro::Task<void> EntertainmentModel::start() {
  // A second call while a start is under way does nothing, and neither does a call with the edit
  // purpose.
  if (purpose_ != SubtitleSheetPurpose::start || isStarting_ || !session_->canStart()) co_return;
  set(error_, std::optional<SubtitleSheetError>());
  set(isStarting_, true);
  // Remembered for the whole attempt, because a permission failure is shown differently for the
  // microphone and for system audio.
  startedSource_ = session_->deps().platform().isSystemAudioAvailable()
                       ? AudioSourceKind::systemAudio
                       : AudioSourceKind::microphone;
  std::optional<SonioxContext> context;
  if (topics_) {
    context =
        ContextMerge::merge(ManualContext::build(topics_->preset(storedTopic())), std::nullopt);
  }
  const SessionRequest request(draftPair_, TranslationMode::subtitles, std::move(context));
  auto starting = session_->start(request, startedSource_, false);
  co_await std::move(starting);
}

void EntertainmentModel::sessionStateChanged(const SessionState& state) {
  if (!isStarting_) return;
  // These states can still lead to a live session, so the attempt goes on and the sheet keeps
  // waiting.
  if (state.is<S::Reconnecting>() || state.is<S::Idle>() || state.is<S::Preparing>() ||
      state.is<S::Connecting>() || state.is<S::Rotating>() || state.is<S::Stopping>()) {
    return;
  }
  set(isStarting_, false);
  if (state.is<S::Live>() || state.is<S::Paused>()) {
    // isStarting_ is already false here, and that order matters: the home model now hides the
    // sheet, and sheetDismissed() would stop the new session if the flag were still set.
    if (home_) home_->subtitleSessionWentLive();
    return;
  }
  if (const auto* ended = std::get_if<S::Ended>(&state.value)) {
    // The user's own stop and a sign-out are no errors, so the sheet just leaves its starting
    // state. Other end reasons are shown as a failure.
    if (ended->reason == EndReason::user || ended->reason == EndReason::signedOut) return;
    set(error_, std::optional(SubtitleSheetError{SubtitleSheetError::Failure{state}}));
    return;
  }
  if (const auto* failed = std::get_if<S::Failed>(&state.value);
      failed && failed->failure == SessionFailure::permission) {
    // Only the microphone case gets the error that errorAction() pairs with the app settings. A
    // permission failure on system audio leaves the sheet without an error.
    if (startedSource_ == AudioSourceKind::microphone) {
      set(error_, std::optional(SubtitleSheetError{SubtitleSheetError::MicrophonePermission{}}));
    } else {
      set(error_, std::optional<SubtitleSheetError>());
    }
    return;
  }
  set(error_, std::optional(SubtitleSheetError{SubtitleSheetError::Failure{state}}));
}

QCoro::Task<void> EntertainmentModel::apply() {
  // Compared before the settings are updated below; afterwards the stored pair would equal the
  // draft and the change would go unnoticed.
  const bool pairUnchanged = draftPair_ == storedPair();
  if (topics_ && draftTopic_ != storedTopic()) {
    topics_->select(draftTopic_, ContextMode::entertainment, pairUnchanged);
  }
  // With the pair unchanged, a new topic has been selected above and the session needs no change
  // request.
  if (pairUnchanged) co_return;
  const LanguagePair pair = draftPair_;
  settings().update([&](AppSettings& s) { s.entertainmentPair = pair; });
  auto changing = session_->change(SessionRequest(pair, TranslationMode::subtitles));
  co_await std::move(changing);
}

QCoro::Task<void> EntertainmentModel::sheetDismissed() {
  // Closing the sheet stops the session only during a start. The flag drops before stop(), so the
  // states which that stop causes are ignored by sessionStateChanged().
  if (!isStarting_) co_return;
  set(isStarting_, false);
  auto stopping = session_->stop();
  co_await std::move(stopping);
}

QCoro::Task<void> EntertainmentModel::end() {
  // The model may be destroyed while the stop is awaited, so it is checked through a guarded
  // pointer before its members are touched again.
  QPointer<EntertainmentModel> self(this);
  auto stopping = session_->stop();
  co_await std::move(stopping);
  if (self && self->home_) self->home_->closeEntertainment();
}

QString EntertainmentModel::statusText(const SessionState& state, const Localizer* localizer) {
  // Without a localizer the key itself is shown.
  auto text = [&](const char* key) {
    return localizer ? localizer->text(QString::fromLatin1(key)) : QString::fromLatin1(key);
  };
  if (state.is<S::Reconnecting>()) return text("common.reconnecting");
  // Rotating reads as starting too, since these three share one text.
  if (state.is<S::Preparing>() || state.is<S::Connecting>() || state.is<S::Rotating>()) {
    return text("common.starting");
  }
  if (state.is<S::Live>()) return text("entertainment.status.live");
  return StatusBadge::stateText(state, localizer);
}

std::optional<QString> EntertainmentModel::errorMessage() const {
  if (!error_) return std::nullopt;
  if (std::holds_alternative<SubtitleSheetError::MicrophonePermission>(error_->value)) {
    const QString key = QStringLiteral("session.failure.permission");
    return localizer_ ? localizer_->text(key) : key;
  }
  // The get cannot throw: the variant has two alternatives, and the other one was handled above.
  return StatusBadge::stateText(std::get<SubtitleSheetError::Failure>(error_->value).state,
                                localizer_);
}

std::optional<SubtitleSheetErrorAction> EntertainmentModel::errorAction() const {
  if (error_ && std::holds_alternative<SubtitleSheetError::MicrophonePermission>(error_->value)) {
    return SubtitleSheetErrorAction::openAppSettings;
  }
  return std::nullopt;
}

}  // namespace quor
