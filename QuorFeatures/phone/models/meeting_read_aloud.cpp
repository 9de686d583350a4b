// Reading aloud in the meeting mode: the queue, the microphone gate with its warm-up per echo
// path and its delayed lift, the echo-cancellation switch of the external reader, and the volume
// hint.

#include "meeting_model.h"

#include "QuorFeatures/settings/language_names.h"
#include "core/localization/localizer.h"

#include <ranges>

namespace quor {

using S = SessionState;

namespace {

QString echoPathName(const std::optional<EchoPath>& path) {
  if (!path) return QStringLiteral("none");
  switch (*path) {
    case EchoPath::cancelled:
      return QStringLiteral("cancelled");
    case EchoPath::external:
      return QStringLiteral("external");
    case EchoPath::open:
      return QStringLiteral("open");
  }
  return QStringLiteral("none");
}

}  // namespace

void MeetingModel::setMicGated(bool gated) {
  if (gated == isMicGated_) return;
  isMicGated_ = gated;
  emit readAloudChanged();
  emit displayChanged();
}

void MeetingModel::setSpeakingSide(std::optional<PanelSide> side) {
  if (side == speakingSide_) return;
  speakingSide_ = side;
  emit readAloudChanged();
}

// The hint and the echo-cancellation switch are brought up to date even when the set is unchanged,
// since both also depend on the session's echo path.
void MeetingModel::setAutoRead(std::set<PanelSide> sides) {
  if (sides != autoRead_) {
    autoRead_ = std::move(sides);
    emit readAloudChanged();
    emit displayChanged();
  }
  updateVolumeHint();
  syncEchoCancellation();
}

AutoReadButton MeetingModel::autoReadButton(PanelSide side) const {
  if (!ownsSession_ || !isActive(session_->state())) return AutoReadButton::disabled;
  if (!speech_->canSpeak(language(side))) return AutoReadButton::noVoice;
  return autoRead_.contains(side) ? AutoReadButton::on : AutoReadButton::off;
}

QString MeetingModel::autoReadAccessibilityLabel(PanelSide side) const {
  switch (autoReadButton(side)) {
    case AutoReadButton::noVoice: {
      const QString name = LanguageNames::localizedName(language(side));
      return localizer_ ? localizer_->text(QStringLiteral("meeting.speak.noVoice %@"), {name})
                        : QStringLiteral("meeting.speak.noVoice %@");
    }
    case AutoReadButton::on:
      return localizer_ ? localizer_->text(QStringLiteral("meeting.autoRead.on"))
                        : QStringLiteral("meeting.autoRead.on");
    case AutoReadButton::off:
    case AutoReadButton::disabled:
      break;
  }
  return localizer_ ? localizer_->text(QStringLiteral("meeting.autoRead.off"))
                    : QStringLiteral("meeting.autoRead.off");
}

QCoro::Task<void> MeetingModel::autoReadTapped(PanelSide side) {
  switch (autoReadButton(side)) {
    case AutoReadButton::disabled:
      co_return;
    case AutoReadButton::noVoice:
      setNotice(MeetingNotice{MeetingNotice::NoVoice{side}});
      startNoticeTimer();
      co_return;
    case AutoReadButton::off: {
      auto sides = autoRead_;
      sides.insert(side);
      setAutoRead(std::move(sides));
      // Turning a side on reads its most recent suitable line rather than waiting for the next
      // commit; if another line is being read, speakNext returns and this one stays queued.
      if (auto latest = latestItem(side)) queue_.enqueue({*latest});
      auto speaking = speakNext();
      co_await std::move(speaking);
      co_return;
    }
    case AutoReadButton::on: {
      auto sides = autoRead_;
      sides.erase(side);
      setAutoRead(std::move(sides));
      // The side's waiting lines go before the current one is stopped, because stopping can lead
      // straight to readerFinished, which starts whatever the queue still holds.
      queue_.drop(side);
      if (current_ && current_->item.side == side) stopCurrentItem();
      co_return;
    }
  }
}

std::optional<ReadAloudItem> MeetingModel::latestItem(PanelSide side) const {
  const auto& segments = session_->segments();
  const MeetingPair p = pair();
  for (const TranscriptSegment& segment : std::ranges::reverse_view(segments)) {
    if (auto item = ReadAloudQueue::item(segment, side, p)) return item;
  }
  return std::nullopt;
}

void MeetingModel::segmentsCommitted(const QList<TranscriptSegment>& segments) {
  if (!ownsSession_) return;
  const MeetingPair p = pair();
  for (const TranscriptSegment& segment : segments) {
    for (PanelSide side : kPanelSides) {
      if (!autoRead_.contains(side)) continue;
      if (auto item = ReadAloudQueue::item(segment, side, p)) queue_.enqueue({*item});
    }
  }
  // Speaking runs as a detached task, so the commit handler does not wait for the microphone gate.
  // The pointer is checked because the model may be gone when the task runs.
  detach([](QPointer<MeetingModel> self) -> QCoro::Task<void> {
    if (!self) co_return;
    auto speaking = self->speakNext();
    co_await std::move(speaking);
  });
}

bool MeetingModel::readsExternally() const {
  return session_->echoPath() == EchoPath::external && externalReader_ &&
         externalReader_->hasPlayer();
}

// An unknown or open path needs the gate; the external path needs it unless the external reader
// can play there. A cancelled path needs it until the warm-up for its present epoch is over: with
// warmUpEpoch_ at 3 and the session at 4, the gate is required again.
bool MeetingModel::needsMicGate() const {
  const auto path = session_->echoPath();
  if (!path || *path == EchoPath::open) return true;
  if (*path == EchoPath::external) return !readsExternally();
  return !warmUpEpoch_ || *warmUpEpoch_ != session_->echoPathEpoch() || isWarmingUp_;
}

QCoro::Task<void> MeetingModel::speakNext() {
  QPointer<MeetingModel> self(this);
  if (current_ || queue_.isEmpty()) co_return;
  const ReadAloudItem item = *queue_.next();
  const int token = ++nextToken_;
  const bool external = readsExternally();
  // Set before the first suspension, so a second speakNext arriving meanwhile returns at the check
  // above and does not start another line. After each wait the token tells this line from a later
  // one.
  current_ = Current{item, token, external};
  setSpeakingSide(item.side);

  if (needsMicGate()) {
    if (session_->echoPath() == EchoPath::cancelled &&
        (!warmUpEpoch_ || *warmUpEpoch_ != session_->echoPathEpoch())) {
      startWarmUp();
    }
    // Raising the generation voids a delayed lift left by an earlier readerFinished, which could
    // otherwise open the microphone during this line.
    ++gateGeneration_;
    setMicGated(true);
    auto gating = micGate_(true);
    co_await std::move(gating);
    if (!self || !self->current_ || self->current_->token != token) co_return;
  }

  if (external && externalReader_) {
    syncEchoCancellation();
    // The reader's echo-cancellation setting is waited for before it speaks. The local copy of the
    // shared pointer keeps the awaited task alive if another sync replaces echoCancellationTask_
    // meanwhile.
    if (auto pending = echoCancellationTask_) {
      auto settled = pending->completion();
      co_await std::move(settled);
      if (!self) co_return;
    }
    if (current_ && current_->token == token) {
      logLine(QStringLiteral("read_aloud_start path=external"));
      externalReader_->speak(item.text, item.language);
    }
    co_return;
  }
  logLine(QStringLiteral("read_aloud_start path=") + echoPathName(session_->echoPath()));
  speech_->speak(item.text, item.language);
}

// The epoch is noted at the start, so later lines in the same epoch do not start a second warm-up.
// A new warm-up raises the token, and the timer of an earlier one then ends without effect.
void MeetingModel::startWarmUp() {
  warmUpEpoch_ = session_->echoPathEpoch();
  isWarmingUp_ = true;
  const int token = ++warmUpToken_;
  const Duration duration = warmUp_;
  detach([token, duration](QPointer<MeetingModel> self) -> QCoro::Task<void> {
    if (!self) co_return;
    auto waiting = self->sleep_(duration, {});
    const bool elapsed = co_await std::move(waiting);
    if (!elapsed || !self) co_return;
    if (self->warmUpToken_ != token || !self->isWarmingUp_) co_return;
    auto ending = self->warmUpEnded(token);
    co_await std::move(ending);
  });
}

// The flag is cleared in any case, but the gate opens just when the session is still on the
// cancelled path and in the epoch that was warmed up. The raised generation also voids a pending
// delayed lift.
QCoro::Task<void> MeetingModel::warmUpEnded(int /*token*/) {
  isWarmingUp_ = false;
  if (session_->echoPath() == EchoPath::cancelled && warmUpEpoch_ == session_->echoPathEpoch() &&
      isMicGated_) {
    // The echo canceller has settled for this path: trust it even while reading goes on.
    ++gateGeneration_;
    setMicGated(false);
    auto opening = micGate_(false);
    co_await std::move(opening);
  }
}

// current_ is cleared before the next line is started, since speakNext returns while it is set.
// With lines waiting, the gate is left as it is, so it does not open briefly between them.
void MeetingModel::readerFinished() {
  logLine(QStringLiteral("read_aloud_end reason=") + endReason_);
  endReason_ = QStringLiteral("finished");
  current_.reset();
  setSpeakingSide(std::nullopt);
  if (!queue_.isEmpty()) {
    detach([](QPointer<MeetingModel> self) -> QCoro::Task<void> {
      if (!self) co_return;
      auto speaking = self->speakNext();
      co_await std::move(speaking);
    });
    return;
  }
  if (!isMicGated_) return;
  // The lift waits for tailDelay_ and is dropped if the gate was handled since: a generation of 5
  // captured here and 6 on waking means another line has closed it or the warm-up has opened it.
  const int generation = gateGeneration_;
  const Duration delay = tailDelay_;
  detach([generation, delay](QPointer<MeetingModel> self) -> QCoro::Task<void> {
    if (!self) co_return;
    auto waiting = self->sleep_(delay, {});
    const bool elapsed = co_await std::move(waiting);
    if (!elapsed || !self) co_return;
    if (self->gateGeneration_ != generation || self->current_) co_return;
    self->isWarmingUp_ = false;
    self->setMicGated(false);
    auto opening = self->micGate_(false);
    co_await std::move(opening);
  });
}

// A line still waiting in speakNext for the gate or the echo-cancellation setting has no speech to
// stop, so readerFinished is called directly; it clears current_, and the suspended speakNext then
// fails its token check.
void MeetingModel::stopCurrentItem() {
  if (!current_) return;
  endReason_ = QStringLiteral("stopped");
  if (current_->external && externalReader_) {
    if (externalReader_->isSpeaking()) {
      externalReader_->stop();
    } else {
      readerFinished();
    }
    return;
  }
  if (speech_->isSpeaking()) {
    speech_->stop();
  } else {
    readerFinished();
  }
}

void MeetingModel::syncEchoCancellation() {
  if (!externalReader_) return;
  const SessionState state = session_->state();
  const bool running = state.is<S::Reconnecting>() || state.is<S::Connecting>() ||
                       state.is<S::Live>() || state.is<S::Rotating>();
  // Cancellation is wanted while the session runs, reading goes through the external reader and at
  // least one side is read aloud. The value is remembered when decided, not when applied, so
  // repeated calls add no task.
  const bool wanted = running && readsExternally() && !autoRead_.empty();
  if (wanted == sentEchoCancellation_) return;
  sentEchoCancellation_ = wanted;
  // Each setting waits for the one before, so the reader gets them in the order decided.
  auto previous = echoCancellationTask_;
  QPointer<ExternalSpeechReader> reader(externalReader_);
  echoCancellationTask_ = std::make_shared<TaskHandle>(
      TaskHandle::start([previous, reader, wanted](CancellationToken) -> QCoro::Task<void> {
        if (previous) {
          auto before = previous->completion();
          co_await std::move(before);
        }
        if (!reader) co_return;
        auto setting = reader->setEchoCancellation(wanted);
        co_await std::move(setting);
      }));
}

// Waiting for the newest task is enough, because each task first waits for its predecessor.
QCoro::Task<void> MeetingModel::echoCancellationSettled() const {
  auto pending = echoCancellationTask_;
  if (!pending) co_return;
  auto done = pending->completion();
  co_await std::move(done);
}

void MeetingModel::echoPathChanged(const std::optional<EchoPath>& /*path*/) {
  updateVolumeHint();
  // Once the external route is lost, its line is stopped before the switch is synced; a line read
  // by speech_ goes on.
  if (current_ && current_->external && !readsExternally()) stopCurrentItem();
  syncEchoCancellation();
  emit displayChanged();
}

void MeetingModel::outputVolumeChanged(float volume) {
  if (volume == outputVolume_) return;
  outputVolume_ = volume;
  updateVolumeHint();
  emit displayChanged();
}

bool MeetingModel::showsVolumeHint() const {
  return !autoRead_.empty() && session_->echoPath() == EchoPath::cancelled &&
         outputVolume_ < lowVolume && !volumeHintClosed_;
}

void MeetingModel::closeVolumeHint() {
  if (volumeHintClosed_) return;
  volumeHintClosed_ = true;
  updateVolumeHint();
  emit displayChanged();
}

// Announces on the change from hidden to shown, not on each update: a volume that falls below
// lowVolume and keeps falling gives one announcement, and the next needs the hint to have been
// hidden in between.
void MeetingModel::updateVolumeHint() {
  const bool shows = showsVolumeHint();
  if (shows && !hintShown_) {
    announce_(localizer_ ? localizer_->text(QStringLiteral("meeting.volumeHint"))
                         : QStringLiteral("meeting.volumeHint"));
  }
  hintShown_ = shows;
}

void MeetingModel::resetReading() {
  setAutoRead({});
  setNotice(std::nullopt);
  // The queue is emptied before the current line is stopped, so readerFinished finds nothing to
  // start next.
  queue_.clear();
  stopCurrentItem();
}

}  // namespace quor
