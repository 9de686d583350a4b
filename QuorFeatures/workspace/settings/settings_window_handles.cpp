/*
 * Wraps the shell's closures and the subtitle presenter as QML objects, and answers two questions
 * for the settings window. Each closure is optional: a missing one makes its action do nothing and
 * its getter return a fixed fallback. Setters notify after the call, so bindings read the value
 * again from the shell instead of from a copy here.
 */
#include "settings_window_handles.h"

#include "changelog_text.h"
#include "stop_session_then_restart.h"

#include "QuorFeatures/dependencies/dependencies.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "core/config/app_environment.h"

namespace quor {

DesktopActionsObject::DesktopActionsObject(DesktopActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {}

bool DesktopActionsObject::clickThrough() const {
  return actions_.clickThrough.get ? actions_.clickThrough.get() : false;
}

void DesktopActionsObject::setClickThrough(bool on) {
  if (actions_.clickThrough.set) actions_.clickThrough.set(on);
  // Sent without comparing values, so a control bound to the flag returns to the real state if the
  // shell did not take the change.
  emit clickThroughChanged();
}

QString DesktopActionsObject::interfaceLanguage() const {
  if (!actions_.interfaceLanguageDefaults) return toString(InterfaceLanguage::system);
  return toString(InterfaceLanguages::current(*actions_.interfaceLanguageDefaults));
}

QString DesktopActionsObject::websiteHost() const { return AppLinks::website().host(); }

void DesktopActionsObject::restartApp() {
  if (actions_.restartApp) actions_.restartApp();
}

void DesktopActionsObject::openWebsite() {
  if (actions_.openWebsite) actions_.openWebsite();
}

void DesktopActionsObject::openPrivacyPane(const QString& source) {
  const auto kind = fromString<AudioSourceKind>(source);
  // Both the name and the closure must be present; an unknown source stops here before the shell
  // is called.
  if (kind && actions_.openPrivacyPane) actions_.openPrivacyPane(*kind);
}

QString DesktopActionsObject::microphoneStatus() const {
  const auto status =
      actions_.microphoneStatus ? actions_.microphoneStatus() : MicrophonePermission::authorized;
  switch (status) {
    case MicrophonePermission::authorized:
      return QStringLiteral("authorized");
    case MicrophonePermission::denied:
      return QStringLiteral("denied");
    case MicrophonePermission::notDetermined:
      return QStringLiteral("notDetermined");
  }
  return QStringLiteral("authorized");
}

void DesktopActionsObject::applyInterfaceLanguage(const QString& language) {
  const auto choice = fromString<InterfaceLanguage>(language);
  // Parsing comes before any write, so a bad name leaves the stored choice alone and emits
  // nothing.
  if (!choice || !actions_.interfaceLanguageDefaults) return;
  InterfaceLanguages::apply(*choice, *actions_.interfaceLanguageDefaults);
  emit interfaceLanguageChanged();
}

QVariantMap DesktopActionsObject::changelog() const {
  return ChangelogText::view(actions_.changelog ? actions_.changelog()
                                                : ChangelogState::unavailable());
}

void DesktopActionsObject::stopSessionThenRestart(LiveSessionModel* session) {
  // Drops handles of finished tasks first, so the list does not grow with every restart that was
  // asked for.
  std::erase_if(restarts_, [](const TaskHandle& task) { return task.isFinished(); });
  // The task takes a session handle and its own copy of the restart closure, so its body does not
  // use this object.
  restarts_.push_back(TaskHandle::start([handle = SessionHandle::of(session),
                                         restart = actions_.restartApp](
                                            CancellationToken token) -> QCoro::Task<void> {
    auto restarting = quor::stopSessionThenRestart(
        handle, ContinuousClock::shared(), RestartRules::kStopTimeout, restart, std::move(token));
    co_await std::move(restarting);
  }));
}

bool SettingsWindowRules::isSessionActive(const QString& stateName) const {
  // Paused, rotating and reconnecting sessions count as running too. The match is exact and
  // case-sensitive, and any name not listed is inactive.
  static const QStringList active{QStringLiteral("preparing"), QStringLiteral("connecting"),
                                  QStringLiteral("live"),      QStringLiteral("rotating"),
                                  QStringLiteral("paused"),    QStringLiteral("reconnecting")};
  return active.contains(stateName);
}

QString SettingsWindowRules::preferredLanguage(const QString& appLanguage) const {
  // The system's languages are read on each call, so nothing is cached between calls.
  return TopicModel::preferredLanguage(appLanguage, SettingsStore::systemPreferredLanguages());
}

SubtitlePresenterObject::SubtitlePresenterObject(SubtitlePresenting* presenter, QObject* parent)
    : QObject(parent), presenter_(presenter) {}

// The presenter is a plain pointer that is not owned here, so it must outlive this object; null
// reads as hidden.
bool SubtitlePresenterObject::isVisible() const { return presenter_ && presenter_->isVisible(); }

void SubtitlePresenterObject::show() {
  if (!presenter_) return;
  presenter_->show();
  // Emitted after the call, so a binding that reads isVisible at once asks the presenter in its
  // new state.
  emit isVisibleChanged();
}

void SubtitlePresenterObject::hide() {
  if (!presenter_) return;
  presenter_->hide();
  emit isVisibleChanged();
}

}  // namespace quor
