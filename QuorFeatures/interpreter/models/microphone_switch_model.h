#pragma once

// The microphone on/off switch of the workspace. It keeps the user's choice (off at every
// launch), asks for the permission when needed, applies the choice to the running capture graph
// and reports each change through onChange. Main thread only.

#include "../interpreter_seams.h"

#include "QuorFeatures/settings/permission_states.h"
#include "core/async/task.h"
#include "core/interpreter/interpreter_interfaces.h"
#include "core/interpreter/microphone_switch.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <functional>
#include <list>
#include <memory>

namespace quor {

class MicrophoneSwitchModel : public QObject, public MicrophoneSwitch {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
  Q_PROPERTY(bool wantsPermissionCard READ wantsPermissionCard WRITE setWantsPermissionCard NOTIFY
                 wantsPermissionCardChanged)

 public:
  using Target = std::function<std::shared_ptr<MicrophoneToggling>()>;

  MicrophoneSwitchModel(InterpreterSession& session, Target microphone,
                        std::function<MicrophonePermission()> permission,
                        std::function<QCoro::Task<void>()> requestPermission,
                        QObject* parent = nullptr);

  bool isOn() const override { return isOn_; }
  bool wantsPermissionCard() const override { return wantsPermissionCard_; }
  void setWantsPermissionCard(bool wants) override;
  const std::function<void(bool)>& onChange() const { return onChange_; }
  void setOnChange(std::function<void(bool)> onChange) { onChange_ = std::move(onChange); }

  QCoro::Task<void> toggle();
  // For the control dock: starts toggle and returns.
  Q_INVOKABLE void requestToggle() override;
  QMetaObject::Connection onIsOnChanged(QObject* context, std::function<void()> changed) override;
  QMetaObject::Connection onWantsPermissionCardChanged(QObject* context,
                                                       std::function<void()> changed) override;
  QObject* switchObject() override { return this; }
  // Sign-out clean-up: hides the card and switches off without waiting for the graph.
  void turnOff();

 signals:
  void isOnChanged();
  void wantsPermissionCardChanged();

 private:
  QCoro::Task<std::expected<void, AudioError>> apply(bool on);
  void setOn(bool on);
  void keep(TaskHandle task);

  InterpreterSession& session_;
  Target microphone_;
  std::function<MicrophonePermission()> permission_;
  std::function<QCoro::Task<void>()> requestPermission_;
  bool isOn_ = false;
  bool wantsPermissionCard_ = false;
  std::function<void(bool)> onChange_ = [](bool) {};
  std::list<TaskHandle> tasks_;
};

}  // namespace quor
