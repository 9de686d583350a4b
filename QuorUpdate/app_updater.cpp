/*
 * Passes calls between the application's callbacks and an update framework it owns. Events come in
 * through the delegate methods and one signal; requests go out through checkForUpdates. With no
 * framework it stays idle.
 */
#include "QuorUpdate/app_updater.h"

#include "core/log/log.h"

namespace quor {

AppUpdater::AppUpdater(std::unique_ptr<UpdateFramework> framework, OnReady onReady,
                       OnCanCheckChanged onCanCheckChanged, QObject* parent)
    : QObject(parent),
      onReady_(std::move(onReady)),
      onCanCheckChanged_(std::move(onCanCheckChanged)),
      framework_(std::move(framework)) {
  if (!framework_) return;
  // The delegate is set before the start, so that not even an early cycle runs unheard.
  framework_->setDelegate(this);
  framework_->start();
  QPointer<AppUpdater> self(this);
  connect(framework_.get(), &UpdateFramework::canCheckForUpdatesChanged, this,
          [self](bool canCheck) {
            if (self && self->onCanCheckChanged_) self->onCanCheckChanged_(canCheck);
          });
  // The present value first, before any change.
  if (onCanCheckChanged_) onCanCheckChanged_(framework_->canCheckForUpdates());
}

AppUpdater::~AppUpdater() {
  // Detached first, so the framework cannot call back into an updater that is being destroyed.
  if (framework_) framework_->setDelegate(nullptr);
}

void AppUpdater::checkForUpdates() {
  if (framework_) framework_->checkForUpdatesByUser();
}

std::optional<QString> AppUpdater::failureToken(const UpdateError& error) {
  // Domain and code must both match: the same code from another domain is still a failure.
  if (error.domain == QLatin1String(UpdateFramework::kErrorDomain) &&
      error.code == UpdateFramework::kNoUpdateFound) {
    return std::nullopt;
  }
  return error.domain + QLatin1Char(':') + QString::number(error.code);
}

bool AppUpdater::willInstallUpdateOnQuit(const QString& displayVersion,
                                         std::function<void()> installNow) {
  if (onReady_) {
    // Wrapped so that calling an empty install action does nothing.
    onReady_(displayVersion, [install = std::move(installNow)] {
      if (install) install();
    });
  }
  // The answer is yes even when no ready callback was given.
  return true;
}

void AppUpdater::didFinishUpdateCycle(bool, const std::optional<UpdateError>& error) {
  // No error means the cycle succeeded, and nothing is logged.
  if (!error) return;
  if (const std::optional<QString> token = failureToken(*error)) {
    log::error(Log::update(), "update_failed %1", pub(*token));
  }
}

}  // namespace quor
