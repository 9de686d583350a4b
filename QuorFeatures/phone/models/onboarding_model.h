#pragma once

// Whether the first-run introduction was finished on this installation, kept under
// "onboarding.v1.done" in the user defaults. The presenter decides when to show it and calls
// complete() when the user leaves its last page. GUI thread.

#include "QuorFeatures/dependencies/dependencies.h"
#include "core/async/task.h"
#include "core/defaults/user_defaults.h"

#include <QObject>

#include <vector>

namespace quor {

class OnboardingModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isCompleted READ isCompleted NOTIFY isCompletedChanged)
  Q_PROPERTY(QString platformName READ platformName CONSTANT)
  Q_PROPERTY(bool canRequestSystemAudio READ canRequestSystemAudio CONSTANT)

 public:
  static constexpr auto kDoneKey = "onboarding.v1.done";

  OnboardingModel(UserDefaults& defaults, PlatformCapabilities platform, QObject* parent = nullptr);

  bool isCompleted() const { return isCompleted_; }
  Q_INVOKABLE void complete();
  const PlatformCapabilities& platform() const { return platform_; }
  QString platformName() const { return platform_.platform(); }
  bool canRequestSystemAudio() const { return bool(platform_.requestSystemAudioPermission); }
  // Starts the platform's system-audio request; its outcome is not read.
  Q_INVOKABLE void requestSystemAudio();

 signals:
  void isCompletedChanged();

 private:
  UserDefaults& defaults_;
  PlatformCapabilities platform_;
  bool isCompleted_ = false;
  std::vector<TaskHandle> requests_;
};

}  // namespace quor
