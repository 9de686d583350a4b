/*
 * Runs a meeting on the shared live session and derives what the screen shows from that session,
 * the stored settings and the flag ownsSession_. start() raises the flag once the session can
 * accept a start and appeared() lowers it on a fresh visit; while it is down, the screen shows
 * Idle and empty panels even if the session is running for another screen. State getters compute
 * when called, and signals tell the view to read them again. Panels and rows are cached under a
 * key built from their inputs. Background work goes through detach(), which hands it a QPointer to
 * the model.
 */
#include "meeting_model.h"

#include "panel_projector.h"

#include "QuorFeatures/live/status_badge.h"
#include "core/context/context_merge.h"
#include "core/localization/localizer.h"
#include "core/log/log.h"

#include <QClipboard>
#include <QGuiApplication>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace quor {

using S = SessionState;

// Accepts exactly the four quarter turns and does no wrapping: 90 gives deg90, while 360, -90 and
// 45 all give nullopt, so a caller has to normalise first.
std::optional<PanelAngle> panelAngle(int degrees) {
  switch (degrees) {
    case 0:
      return PanelAngle::deg0;
    case 90:
      return PanelAngle::deg90;
    case 180:
      return PanelAngle::deg180;
    case 270:
      return PanelAngle::deg270;
    default:
      return std::nullopt;
  }
}

// Steps a quarter turn and wraps, so four calls lead back to the start: 180, 270, 0, 90, 180. The
// switch has no default, which lets the compiler warn when an enumerator is added without a case.
PanelAngle successor(PanelAngle angle) {
  switch (angle) {
    case PanelAngle::deg0:
      return PanelAngle::deg90;
    case PanelAngle::deg90:
      return PanelAngle::deg180;
    case PanelAngle::deg180:
      return PanelAngle::deg270;
    case PanelAngle::deg270:
      return PanelAngle::deg0;
  }
  // Reached only when the value matches no enumerator, for example after a cast from an arbitrary
  // int.
  return PanelAngle::deg0;
}

QString toString(LineHalf half) {
  return half == LineHalf::original ? QStringLiteral("original") : QStringLiteral("translation");
}

namespace {

// Without a localizer the key itself is returned and args are dropped, so a model built without
// one shows raw keys such as "common.starting" instead of failing.
QString localized(const Localizer* localizer, const QString& key, const QVariantList& args = {}) {
  if (!localizer) return key;
  return localizer->text(key, args);
}

}  // namespace

MeetingModel::MeetingModel(Options options, QObject* parent)
    : QObject(parent),
      session_(options.session),
      speech_(options.speech),
      externalReader_(options.externalReader),
      topics_(options.topics),
      localizer_(options.localizer),
      tailDelay_(options.tailDelay),
      noticeDuration_(options.noticeDuration),
      warmUp_(options.warmUp),
      sleep_(std::move(options.sleep)),
      micGate_(std::move(options.micGate)),
      copyText_(std::move(options.copyText)),
      log_(std::move(options.log)),
      announce_(std::move(options.announce)) {
  // Only session, speech and sleep are mandatory. Q_ASSERT disappears in ordinary release builds,
  // so callers must meet this themselves; the hooks below are filled in when empty, and the other
  // pointers may be null.
  Q_ASSERT(session_ && speech_ && sleep_);
  if (!micGate_) {
    // The default gate holds the session weakly and turns into a no-op once the session is
    // destroyed. It never suspends, so awaiting it completes straight away.
    QPointer<LiveSessionModel> session(session_);
    micGate_ = [session](bool on) -> QCoro::Task<void> {
      if (session) session->engine().setMicGate(on);
      co_return;
    };
  }
  if (!copyText_) {
    copyText_ = [](const QString& text) {
      // The cast fails when the application is a plain QCoreApplication, which has no clipboard;
      // copying then does nothing.
      if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->clipboard()->clear();
        app->clipboard()->setText(text);
      }
    };
  }
  if (!log_) {
    log_ = [](const QString& text) { log::info(Log::app(), "%1", pub(text)); };
  }
  if (!announce_) {
    // Qt has no announcement call; the line at least reaches the log.
    announce_ = [](const QString& text) { log::info(Log::app(), "announce %1", pub(text)); };
  }
  // A finish callback may be invoked late by whoever still holds a copy of it, hence the weak
  // pointer here in addition to the reset in the destructor.
  QPointer<MeetingModel> self(this);
  auto finished = [self] {
    if (self) self->readerFinished();
  };
  // onFinish is a single slot, so this replaces an earlier handler. A reader should serve one
  // model at a time.
  speech_->onFinish = finished;
  if (externalReader_) externalReader_->onFinish = finished;

  // Everything the screen's derived values read from the session.
  connect(session_, &LiveSessionModel::stateChanged, this, &MeetingModel::displayChanged);
  // effectiveState() shows a context rotation as Live, so a change of this flag alone can alter
  // the phase, the meta text and the language buttons.
  connect(session_, &LiveSessionModel::isContextRotationChanged, this,
          &MeetingModel::displayChanged);
  connect(session_, &LiveSessionModel::echoPathChanged, this, &MeetingModel::displayChanged);
  if (localizer_) {
    connect(localizer_, &Localizer::languageChanged, this, &MeetingModel::displayChanged);
  }
}

MeetingModel::~MeetingModel() {
  // The readers are dereferenced here, so both must outlive the model.
  speech_->onFinish = nullptr;
  if (externalReader_) externalReader_->onFinish = nullptr;
}

// Starts body as a task of its own and returns without waiting for it. The body receives a
// QPointer instead of this and must test it again after each await, because the model may be
// destroyed while the body is suspended.
void MeetingModel::detach(std::function<QCoro::Task<void>(QPointer<MeetingModel>)> body) {
  // Handles of finished tasks are dropped here, at the next call, so the vector does not grow with
  // each notice or tap over a long visit.
  std::erase_if(detached_, [](const TaskHandle& h) { return h.isFinished(); });
  detached_.push_back(TaskHandle::start(
      [self = QPointer(this), body = std::move(body)](CancellationToken) { return body(self); }));
}

void MeetingModel::logLine(const QString& line) const { log::info(Log::audio(), "%1", pub(line)); }

// Paused counts as active because the session can still be resumed. Stopping does not: a session
// on its way out needs no exit confirmation and takes no language change.
bool MeetingModel::isActive(const SessionState& state) {
  return state.is<S::Paused>() || state.is<S::Reconnecting>() || state.is<S::Preparing>() ||
         state.is<S::Connecting>() || state.is<S::Live>() || state.is<S::Rotating>();
}

// ---- Visiting the screen ----

void MeetingModel::appeared() {
  // The flag works once. When it is set, the earlier visit continues: angles, session ownership,
  // run id and open menu all stay as they were, and the next call resets them again.
  if (returnsFromAI_) {
    returnsFromAI_ = false;
    return;
  }
  topAngle_ = PanelAngle::deg180;
  bottomAngle_ = PanelAngle::deg0;
  emit anglesChanged();
  // A fresh visit gives up ownership without stopping anything. A session that is still running
  // then appears as Idle here until start() succeeds in claiming it.
  if (ownsSession_) {
    ownsSession_ = false;
    emit displayChanged();
  }
  session_->setKeepsScreenAwake(true);
  meetingRunId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
  closeMenu();
}

// ---- Session control ----

QCoro::Task<void> MeetingModel::micTapped() {
  // Without ownership a tap can only mean start, and the session's state is not consulted: pausing
  // or resuming on the strength of it would act on another screen's session.
  if (!ownsSession_) {
    auto starting = start();
    co_await std::move(starting);
    co_return;
  }
  // This reads the raw state, not the effective one, so a tap during a context rotation is ignored
  // although the screen shows Live. Connecting, Stopping, Reconnecting and pauses not made by the
  // user are ignored as well.
  const SessionState state = session_->state();
  if (state.is<S::Idle>() || state.is<S::Ended>() || state.is<S::Failed>()) {
    auto starting = start();
    co_await std::move(starting);
  } else if (const auto* paused = std::get_if<S::Paused>(&state.value);
             paused && paused->reason == PauseReason::user) {
    auto resuming = session_->resume();
    co_await std::move(resuming);
  } else if (state.is<S::Live>()) {
    auto pausing = session_->pause();
    co_await std::move(pausing);
  }
}

QCoro::Task<void> MeetingModel::start() {
  // Only a start the session accepts makes the screen the session's owner; otherwise the screen
  // would take over (and could pause or stop) another screen's session.
  if (!session_->canStart()) co_return;
  // The awaits below can outlast the model, so self is tested before members are touched again.
  QPointer<MeetingModel> self(this);
  ownsSession_ = true;
  volumeHintClosed_ = false;
  // A new session starts with the microphone open, whatever the last one left behind.
  ++gateGeneration_;
  setMicGated(false);
  isWarmingUp_ = false;
  emit displayChanged();
  updateVolumeHint();
  // The gate is opened and awaited before the session starts, so that capture does not begin with
  // a gate left closed by earlier reading aloud.
  auto opening = micGate_(false);
  co_await std::move(opening);
  if (!self) co_return;
  const SessionRequest request = makeSessionRequest(pair());
  auto starting = session_->start(request, AudioSourceKind::microphone, true);
  co_await std::move(starting);
}

void MeetingModel::tapMic() {
  detach([](QPointer<MeetingModel> self) -> QCoro::Task<void> {
    if (!self) co_return;
    auto tapping = self->micTapped();
    co_await std::move(tapping);
  });
}

// Raises the confirmation only for an owned, active session. An owned session that is Idle, Ended,
// Failed or Stopping lets the caller leave at once.
bool MeetingModel::requestExit() {
  // Another screen's session is not the meeting's to stop.
  if (ownsSession_ && isActive(session_->state())) {
    isExitConfirmationPresented_ = true;
    setMenuTarget(std::nullopt);
    emit sheetsChanged();
    return false;
  }
  return true;
}

QCoro::Task<void> MeetingModel::confirmExit() {
  // The sheet is dismissed before the stop is awaited, so it does not stay up while the session
  // winds down.
  if (isExitConfirmationPresented_) {
    isExitConfirmationPresented_ = false;
    emit sheetsChanged();
  }
  if (!ownsSession_) co_return;
  auto stopping = session_->stop();
  co_await std::move(stopping);
}

void MeetingModel::setSettingsPresented(bool shown) {
  if (shown == isSettingsPresented_) return;
  isSettingsPresented_ = shown;
  // Opening a sheet closes the line menu so the two are not shown together; closing the sheet does
  // not bring the menu back.
  if (shown) setMenuTarget(std::nullopt);
  emit sheetsChanged();
}

void MeetingModel::setTopicSheetPresented(bool shown) {
  if (shown == isTopicSheetPresented_) return;
  isTopicSheetPresented_ = shown;
  if (shown) setMenuTarget(std::nullopt);
  emit sheetsChanged();
}

// ---- What the screen shows ----

SessionState MeetingModel::displayedState() const {
  // Reports Idle for a session this screen does not own, which keeps another screen's progress,
  // pauses and errors off the meeting screen.
  return ownsSession_ ? session_->state() : SessionState{S::Idle{}};
}

SessionState MeetingModel::effectiveState() const {
  SessionState state = displayedState();
  // A context rotation swaps the connection's context while the meeting goes on, so it is shown as
  // Live; any other rotation stays visible and reads as starting.
  if (state.is<S::Rotating>() && session_->isContextRotation()) return {S::Live{}};
  return state;
}

std::optional<SessionFailure> MeetingModel::failure() const {
  if (!ownsSession_) return std::nullopt;
  // The state is kept in a local because get_if returns a pointer into it, and that pointer must
  // stay valid until the failure has been copied out.
  const SessionState state = session_->state();
  if (const auto* failed = std::get_if<S::Failed>(&state.value)) return failed->failure;
  return std::nullopt;
}

design::MicButton::Phase MeetingModel::micPhase(const SessionState& state) {
  using P = design::MicButton::Phase;
  if (state.is<S::Live>()) return P::on;
  if (state.is<S::Preparing>() || state.is<S::Connecting>() || state.is<S::Rotating>() ||
      state.is<S::Stopping>() || state.is<S::Reconnecting>()) {
    return P::starting;
  }
  return P::off;
}

bool MeetingModel::showsMicRipple() const {
  return effectiveState().is<S::Live>() && hasSound_ && !isMicGated_;
}

// Chooses the meeting's own wording where there is one. Stopping, Failed and pauses for reasons
// other than the user fall through to the shared badge text at the end.
QString MeetingModel::metaText(const SessionState& state, const Localizer* localizer) {
  if (state.is<S::Idle>()) return localized(localizer, QStringLiteral("meeting.meta.idle"));
  if (state.is<S::Preparing>() || state.is<S::Connecting>() || state.is<S::Rotating>()) {
    return localized(localizer, QStringLiteral("common.starting"));
  }
  if (state.is<S::Live>()) return localized(localizer, QStringLiteral("meeting.meta.listening"));
  if (const auto* paused = std::get_if<S::Paused>(&state.value);
      paused && paused->reason == PauseReason::user) {
    return localized(localizer, QStringLiteral("meeting.meta.micOff"));
  }
  if (state.is<S::Reconnecting>())
    return localized(localizer, QStringLiteral("common.reconnecting"));
  if (const auto* ended = std::get_if<S::Ended>(&state.value)) {
    return localized(localizer, ended->reason == EndReason::idleTimeout
                                    ? QStringLiteral("meeting.meta.idleTimeout")
                                    : QStringLiteral("meeting.meta.stopped"));
  }
  return StatusBadge::stateText(state, localizer);
}

// Disabled while a connection is being set up, restored or torn down. A context rotation still
// counts as Live here, so the buttons do not flicker during one.
bool MeetingModel::areLanguagesEnabled() const {
  const SessionState state = effectiveState();
  return state.is<S::Idle>() || state.is<S::Live>() || state.is<S::Paused>() ||
         state.is<S::Ended>() || state.is<S::Failed>();
}

void MeetingModel::levelChanged(float level) {
  // Each level goes to the detector, even when its answer stays the same, but displayChanged is
  // emitted only when sound starts or stops.
  const bool sound = voice_.update(level);
  if (sound == hasSound_) return;
  hasSound_ = sound;
  emit displayChanged();
}

// ---- Language pair and topic ----

MeetingPair MeetingModel::pair() const {
  return session_->deps().settings()->settings().meetingPair;
}

LanguageCode MeetingModel::language(PanelSide side) const {
  const MeetingPair p = pair();
  // The bottom panel reads the pair's from language and the top panel its to language;
  // chooseLanguage() and makeSessionRequest() depend on the same mapping.
  return side == PanelSide::bottom ? p.from : p.to;
}

// Callers pass lambdas that capture locals by reference, so the change has to be applied before
// this returns and must not be stored.
void MeetingModel::updateSettings(const std::function<void(AppSettings&)>& change) {
  session_->deps().settings()->update(change);
}

QCoro::Task<void> MeetingModel::chooseLanguage(LanguageCode code, PanelSide side) {
  if (code.rawValue == language(side).rawValue) co_return;
  MeetingPair next = pair();
  // Picking the language the other side already has swaps the two, so the pair never collapses
  // into one language. With from = en and to = de, choosing de at the bottom gives from = de and
  // to = en.
  if (code.rawValue == language(otherSide(side)).rawValue) {
    std::swap(next.from, next.to);
  } else if (side == PanelSide::bottom) {
    next.from = code;
  } else {
    next.to = code;
  }
  updateSettings([&](AppSettings& s) { s.meetingPair = next; });
  emit displayChanged();
  // The choice is saved by now. Without an owned, active session that is enough, since the next
  // start() reads the pair from the settings.
  if (!ownsSession_ || !isActive(session_->state())) co_return;
  // Queued and current items belong to the old pair, so they are discarded before the session
  // changes.
  queue_.clear();
  stopCurrentItem();
  for (PanelSide s : kPanelSides) {
    const LanguageCode spoken = s == PanelSide::bottom ? next.from : next.to;
    // Auto-read survives a language change only where the reader can speak the new language. The
    // loop runs over the fixed list of sides, not over autoRead_, because setAutoRead() replaces
    // that set.
    if (autoRead_.contains(s) && !speech_->canSpeak(spoken)) {
      auto sides = autoRead_;
      sides.erase(s);
      setAutoRead(std::move(sides));
    }
  }
  auto changing = session_->change(makeSessionRequest(next));
  co_await std::move(changing);
}

std::optional<QString> MeetingModel::topicName() const {
  if (!topics_) return std::nullopt;
  const auto preset = topics_->preset(session_->deps().settings()->settings().meetingTopic());
  if (!preset) return std::nullopt;
  return preset->name;
}

// The bottom language is the named source and the top one the target, in conversation mode.
// Without a topic model no context is sent at all; with one, the selected preset is the only input
// to the merge.
SessionRequest MeetingModel::makeSessionRequest(const MeetingPair& p) const {
  std::optional<SonioxContext> context;
  if (topics_) {
    const auto preset = topics_->preset(session_->deps().settings()->settings().meetingTopic());
    context = ContextMerge::merge(ManualContext::build(preset), std::nullopt);
  }
  return SessionRequest(LanguagePair{SourceLanguage::specific(p.from), p.to},
                        TranslationMode::conversation, std::move(context));
}

// ---- Notices ----

void MeetingModel::setNotice(std::optional<MeetingNotice> notice) {
  // An equal notice emits nothing, so showing the same kind twice does not redraw it;
  // autoContextNoticed() still restarts its timer and thereby keeps it up longer.
  if (notice == notice_) return;
  notice_ = std::move(notice);
  emit noticeChanged();
}

void MeetingModel::autoContextNoticed(AutoContextNotice::Kind kind) {
  setNotice(MeetingNotice{MeetingNotice::AutoContext{kind}});
  startNoticeTimer();
}

void MeetingModel::startNoticeTimer() {
  // Each timer remembers its own number and clears the notice only if no later timer was started.
  // With a duration of 3 s and notices at 0 s and 2 s, the first timer wakes at 3 s, sees 2
  // instead of 1 and does nothing; the second clears at 5 s.
  const int generation = ++noticeGeneration_;
  const Duration duration = noticeDuration_;
  detach([generation, duration](QPointer<MeetingModel> self) -> QCoro::Task<void> {
    if (!self) co_return;
    auto waiting = self->sleep_(duration, {});
    const bool elapsed = co_await std::move(waiting);
    // A sleep that reports false did not run its full time, so the notice is left alone.
    if (!elapsed || !self) co_return;
    if (self->noticeGeneration_ == generation) self->setNotice(std::nullopt);
  });
}

// The owner has to call this for each state change; the constructor's own connection only emits
// displayChanged and does none of this cleanup. ownsSession_ stays set at the end, so the screen
// can still show why the session ended or failed.
void MeetingModel::sessionStateChanged(const SessionState& state) {
  if (state.is<S::Ended>() || state.is<S::Failed>()) {
    setAutoRead({});
    setNotice(std::nullopt);
    queue_.clear();
    stopCurrentItem();
    // Raising the counters makes waits that captured an older value stale, so none of them gates
    // the microphone or ends a warm-up in a later session.
    ++gateGeneration_;
    setMicGated(false);
    isWarmingUp_ = false;
    ++warmUpToken_;
    warmUpEpoch_.reset();
  }
  updateVolumeHint();
  syncEchoCancellation();
  emit displayChanged();
}

// ---- Clock ----

QDateTime MeetingModel::now() const {
  const auto& clock = session_->deps().now;
  // An injected clock wins, which lets tests fix the time; otherwise the system time in UTC is
  // used.
  return clock ? clock() : QDateTime::currentDateTimeUtc();
}

QString MeetingModel::timeLabel(const QDateTime& date, const QLocale& locale,
                                const QTimeZone& timeZone) {
  const icu::Locale icuLocale(locale.bcp47Name().toUtf8().constData());
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale));
  if (!format) return {};
  const QByteArray zoneId = timeZone.id();
  // The format takes ownership of the zone, so it must not be deleted here.
  format->adoptTimeZone(icu::TimeZone::createTimeZone(
      icu::UnicodeString::fromUTF8(icu::StringPiece(zoneId.constData(), zoneId.size()))));
  icu::UnicodeString text;
  format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
  // Both libraries store UTF-16, so the buffer can be read as QChar. QString copies it, and the
  // result outlives the ICU string.
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ---- Panels, rows and display ----

void MeetingModel::rotate(PanelSide side) {
  PanelAngle& angle = side == PanelSide::top ? topAngle_ : bottomAngle_;
  angle = successor(angle);
  emit anglesChanged();
}

MeetingModel::ProjectionKey MeetingModel::projectionKey() const {
  const auto& segments = session_->segments();
  ProjectionKey key{ownsSession_, segments.size(), std::nullopt, session_->liveLine()};
  // The guard matters because last() must not be called on an empty list; the id then stays empty
  // in the key.
  if (!segments.isEmpty()) key.lastSegmentID = segments.last().id;
  return key;
}

PanelContent MeetingModel::content(PanelSide side) {
  const LanguageCode lang = language(side);
  const ProjectionKey key = projectionKey();
  // A hit needs the same language and an equal key. Count and last id stand for the whole segment
  // list, so the cache relies on committed segments changing only at the end of the list; edits
  // elsewhere need another field in the key.
  if (auto found = projections_.find(side); found != projections_.end() &&
                                            found->second.language.rawValue == lang.rawValue &&
                                            found->second.key == key) {
    return found->second.content;
  }
  // Without ownership the empty content is cached as well. ownsSession is part of the key, so
  // claiming the session forces a new projection.
  PanelContent content = PanelContent::empty();
  if (ownsSession_) {
    QPointer<LiveSessionModel> session(session_);
    content = PanelProjector::project(session_->segments(), session_->liveLine(), lang,
                                      [session](const QUuid& id) -> std::optional<QDateTime> {
                                        return session ? session->segmentStart(id) : std::nullopt;
                                      });
  }
  ++projectionCount_;
  projections_.insert_or_assign(side, Projection{lang, key, content});
  return content;
}

QList<ClassicRow> MeetingModel::rows() {
  // Unlike content(), this needs no language check: rows are built from segments and live line
  // alone.
  const ProjectionKey key = projectionKey();
  if (rowsCache_ && rowsCache_->key == key) return rowsCache_->rows;
  QList<ClassicRow> rows;
  if (ownsSession_) {
    QPointer<LiveSessionModel> session(session_);
    rows = PanelProjector::rows(session_->segments(), session_->liveLine(),
                                [session](const QUuid& id) -> std::optional<QDateTime> {
                                  return session ? session->segmentStart(id) : std::nullopt;
                                });
  }
  ++projectionCount_;
  rowsCache_ = RowsCache{key, rows};
  return rows;
}

MeetingDisplay MeetingModel::display() const {
  return session_->deps().settings()->settings().meetingDisplay;
}

void MeetingModel::setDisplay(const MeetingDisplay& display) {
  updateSettings([&](AppSettings& s) { s.meetingDisplay = display; });
}

void MeetingModel::setScrollSyncOn(bool on) {
  updateSettings([&](AppSettings& s) { s.meetingDisplay.scrollSync = on; });
}

void MeetingModel::resetDisplay() { setDisplay(MeetingDisplay{}); }

}  // namespace quor
