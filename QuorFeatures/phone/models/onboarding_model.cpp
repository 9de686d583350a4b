/*
 * Reads the completion flag once at construction, writes it when the introduction ends, and starts
 * the platform's audio request as a task.
 */
#include "onboarding_model.h"

namespace quor {

OnboardingModel::OnboardingModel(UserDefaults& defaults, PlatformCapabilities platform,
                                 QObject* parent)
    : QObject(parent), defaults_(defaults), platform_(std::move(platform)) {
  // A missing value compares unequal, so a first run counts as not completed.
  isCompleted_ = defaults_.data(QString::fromLatin1(kDoneKey)) == QByteArrayLiteral("true");
}

void OnboardingModel::complete() {
  (void)defaults_.setData(QString::fromLatin1(kDoneKey), QByteArrayLiteral("true"));
  (void)defaults_.flush();
  // The flag is written on each call, but the signal is sent on the first completion.
  if (isCompleted_) return;
  isCompleted_ = true;
  emit isCompletedChanged();
}

void OnboardingModel::requestSystemAudio() {
  if (!platform_.requestSystemAudioPermission) return;
  auto request = platform_.requestSystemAudioPermission;
  // The request runs to its end on its own; the page does not change.
  std::erase_if(requests_, [](const TaskHandle& h) { return h.isFinished(); });
  requests_.push_back(TaskHandle::start([request](CancellationToken) -> QCoro::Task<void> {
    auto asking = request();
    co_await std::move(asking);
  }));
}

}  // namespace quor
