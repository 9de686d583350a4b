/*
 * Switching off and switching on run in different orders: off is shown, logged and reported at
 * once and the graph follows, while on is shown first but reported only after apply succeeds. Both
 * go through apply, which treats an inactive session or an absent target as success. requestToggle
 * and turnOff start tasks whose handles wait in tasks_. toggle and those tasks hold a QPointer,
 * because the model can be destroyed while they are suspended.
 */
#include "microphone_switch_model.h"

#include <QPointer>

namespace quor {

namespace {

void logToggle(bool on) { interpreterLog(InterpreterEvent{InterpreterEvent::MicToggle{on}}); }

}  // namespace

MicrophoneSwitchModel::MicrophoneSwitchModel(InterpreterSession& session, Target microphone,
                                             std::function<MicrophonePermission()> permission,
                                             std::function<QCoro::Task<void>()> requestPermission,
                                             QObject* parent)
    : QObject(parent),
      session_(session),
      microphone_(std::move(microphone)),
      permission_(std::move(permission)),
      requestPermission_(std::move(requestPermission)) {}

void MicrophoneSwitchModel::setWantsPermissionCard(bool wants) {
  if (wants == wantsPermissionCard_) return;
  wantsPermissionCard_ = wants;
  emit wantsPermissionCardChanged();
}

void MicrophoneSwitchModel::setOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  emit isOnChanged();
}

QCoro::Task<std::expected<void, AudioError>> MicrophoneSwitchModel::apply(bool on) {
  std::expected<void, AudioError> ok;
  // With no active session the default value means success, so toggle keeps the switch on and
  // reports it although no graph was touched.
  if (!isActiveSession(session_.state())) co_return ok;
  // The shared pointer keeps the target alive across the await, and no member is read after it.
  const std::shared_ptr<MicrophoneToggling> target = microphone_ ? microphone_() : nullptr;
  if (!target) co_return ok;
  auto setting = target->setMicrophoneEnabled(on);
  auto result = co_await std::move(setting);
  co_return result;
}

QCoro::Task<void> MicrophoneSwitchModel::toggle() {
  const QPointer<MicrophoneSwitchModel> self(this);
  if (isOn_) {
    setOn(false);
    logToggle(false);
    onChange_(false);
    auto applying = apply(false);
    co_await std::move(applying);  // a failure to switch off changes nothing
    co_return;
  }
  if (permission_() == MicrophonePermission::notDetermined && requestPermission_) {
    auto asking = requestPermission_();
    co_await std::move(asking);
    if (!self) co_return;
  }
  // Read again because the request returns no answer; after a refusal the card is shown and the
  // switch stays off.
  if (permission_() != MicrophonePermission::authorized) {
    setWantsPermissionCard(true);
    co_return;
  }
  setOn(true);
  setWantsPermissionCard(false);
  logToggle(true);
  auto applying = apply(true);
  const auto result = co_await std::move(applying);
  if (!self) co_return;
  if (result) {
    onChange_(true);
    co_return;
  }
  // Takes back the early setOn(true). onChange_ has not run for this attempt, so no matching false
  // is reported.
  setOn(false);
  if (std::holds_alternative<AudioError::PermissionDenied>(result.error().value)) {
    setWantsPermissionCard(true);
  }
}

QMetaObject::Connection MicrophoneSwitchModel::onIsOnChanged(QObject* context,
                                                             std::function<void()> changed) {
  return connect(this, &MicrophoneSwitchModel::isOnChanged, context, std::move(changed));
}

QMetaObject::Connection MicrophoneSwitchModel::onWantsPermissionCardChanged(
    QObject* context, std::function<void()> changed) {
  return connect(this, &MicrophoneSwitchModel::wantsPermissionCardChanged, context,
                 std::move(changed));
}

void MicrophoneSwitchModel::requestToggle() {
  keep(TaskHandle::start([self = QPointer(this)](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto toggling = self->toggle();
    co_await std::move(toggling);
  }));
}

void MicrophoneSwitchModel::turnOff() {
  setWantsPermissionCard(false);
  if (!isOn_) return;
  setOn(false);
  logToggle(false);
  onChange_(false);
  keep(TaskHandle::start([self = QPointer(this)](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto applying = self->apply(false);
    co_await std::move(applying);
  }));
}

// Finished handles are dropped on each call, so the list does not grow with every toggle; a task
// that completed inside start is not stored.
void MicrophoneSwitchModel::keep(TaskHandle task) {
  tasks_.remove_if([](const TaskHandle& t) { return t.isFinished(); });
  if (!task.isFinished()) tasks_.push_back(std::move(task));
}

}  // namespace quor
