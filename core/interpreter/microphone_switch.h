#pragma once

// The microphone on/off switch as the workspace reads and drives it: its state, its request for
// the permission card, and the toggle behind the dock's button. The switch model implements it.
//
//   microphone.onIsOnChanged(this, [this] { refreshMicrophoneStatus(); });

#include <QMetaObject>

#include <functional>

class QObject;

namespace quor {

class MicrophoneSwitch {
 public:
  virtual ~MicrophoneSwitch() = default;

  virtual bool isOn() const = 0;
  virtual bool wantsPermissionCard() const = 0;
  virtual void setWantsPermissionCard(bool wants) = 0;
  // Starts the toggle and returns.
  virtual void requestToggle() = 0;

  // Each calls `changed` on `context`'s thread until the switch or `context` goes.
  virtual QMetaObject::Connection onIsOnChanged(QObject* context,
                                                std::function<void()> changed) = 0;
  virtual QMetaObject::Connection onWantsPermissionCardChanged(QObject* context,
                                                               std::function<void()> changed) = 0;
  // The object the views bind to.
  virtual QObject* switchObject() = 0;
};

}  // namespace quor
