/*
 * Passes calls down to the feature models and their change signals up to the shell. Each call
 * checks its weak pointer first, so a destroyed model reads as idle, empty or not startable, and
 * commands to it do nothing. A start is the one call with two routes: through the interpreter's
 * gate when one is set, otherwise straight to the model.
 */
#include "QuorTranslate/wiring/model_bridges.h"

#include "QuorFeatures/live/status_badge.h"

namespace quor {

LiveSessionBridge::LiveSessionBridge(LiveSessionModel* model, const Localizer* localizer,
                                     StartContext startContext, QObject* parent)
    : LiveSessionControls(parent),
      model_(model),
      localizer_(localizer),
      startContext_(std::move(startContext)) {
  // A null model is accepted: nothing is connected and the getters give their defaults.
  if (!model) return;
  // The menu's entries depend on the state and on whether a start is allowed.
  connect(model, &LiveSessionModel::stateChanged, this, &LiveSessionControls::stateChanged);
  connect(model, &LiveSessionModel::canStartChanged, this, &LiveSessionControls::stateChanged);
  connect(model, &LiveSessionModel::subtitleLinesChanged, this,
          &LiveSessionControls::subtitlesChanged);
  connect(model, &LiveSessionModel::subtitleNoticeChanged, this,
          &LiveSessionControls::subtitlesChanged);
}

void LiveSessionBridge::setStartThrough(InterpreterControls* gate) {
  gate_ = gate;
  // The gate is not itself tracked, so its QObject is watched in its place; gate_ may be used only
  // while gateObject_ is set.
  gateObject_ = gate ? gate->controlsObject() : nullptr;
}

SessionState LiveSessionBridge::state() const {
  return model_ ? model_->state() : SessionState{SessionState::Idle{}};
}

bool LiveSessionBridge::canStart() const { return model_ && model_->canStart(); }

QString LiveSessionBridge::stateText() const { return StatusBadge::stateText(state(), localizer_); }

QList<design::SubtitleLine> LiveSessionBridge::subtitleLines() const {
  return model_ ? model_->subtitleLines() : QList<design::SubtitleLine>{};
}

std::optional<QString> LiveSessionBridge::subtitleNotice() const {
  return model_ ? model_->subtitleNotice() : std::nullopt;
}

void LiveSessionBridge::start() {
  if (!canStart()) return;
  // With no gate set, or with its object destroyed, the start falls through to the model and reads
  // the context here.
  if (gateObject_) {
    gate_->requestStartSession();
    return;
  }
  (void)model_->start(startContext_ ? startContext_() : std::nullopt);
}

void LiveSessionBridge::pause() {
  if (model_) model_->pauseSession();
}

void LiveSessionBridge::resume() {
  if (model_) model_->resumeSession();
}

void LiveSessionBridge::stop() {
  if (model_) model_->stopSession();
}

QCoro::Task<void> AccountBridge::refresh() {
  QPointer<AccountModel> model = model_;
  if (!model) co_return;
  auto refreshing = model->refresh();
  co_await std::move(refreshing);
}

void AccountBridge::setOnDeletionStateChange(std::function<void()> handler) {
  // The model has one slot for this, so a later handler replaces the earlier one.
  if (model_) model_->onDeletionStateChange = std::move(handler);
}

std::optional<QString> AccountBridge::pendingDeletionAt() const {
  return model_ ? model_->pendingDeletionAt() : std::nullopt;
}

}  // namespace quor
