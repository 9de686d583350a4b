#pragma once

// What the settings window and its pages hold of the shell: the record of desktop actions and
// the floating subtitle window, as QML objects over the shell's closures. Each notifies when a
// value it shows may have changed, so the pages read them by binding.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/workspace/desktop_actions.h"
#include "core/async/task.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace quor {

class SubtitlePresenting;

// The pages' view of `DesktopActions` (QML type "DesktopActions").
class DesktopActionsObject : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(DesktopActions)
  QML_UNCREATABLE("Built by the application")
  // The floating panel's click-through flag.
  Q_PROPERTY(bool clickThrough READ clickThrough WRITE setClickThrough NOTIFY clickThroughChanged)
  // The stored interface-language choice as its raw value: "system", "vi" or "en".
  Q_PROPERTY(QString interfaceLanguage READ interfaceLanguage NOTIFY interfaceLanguageChanged)
  // The service's web site without scheme or path, as the general page shows it.
  Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT)

 public:
  explicit DesktopActionsObject(DesktopActions actions, QObject* parent = nullptr);

  const DesktopActions& actions() const { return actions_; }

  bool clickThrough() const;
  void setClickThrough(bool on);
  QString interfaceLanguage() const;
  QString websiteHost() const;

  Q_INVOKABLE void restartApp();
  Q_INVOKABLE void openWebsite();
  // "microphone" or "systemAudio"; any other name opens nothing.
  Q_INVOKABLE void openPrivacyPane(const QString& source);
  // "authorized", "denied" or "notDetermined".
  Q_INVOKABLE QString microphoneStatus() const;
  // Stores the choice for the next launch; an unknown raw value writes nothing.
  Q_INVOKABLE void applyInterfaceLanguage(const QString& language);
  // The release notes as the changelog dialog shows them (ChangelogText::view).
  Q_INVOKABLE QVariantMap changelog() const;
  // The confirmed restart prompt: stops an active session, waits for it to end (at most 5 s),
  // then restarts. The task outlives the settings view that asked for it.
  Q_INVOKABLE void stopSessionThenRestart(quor::LiveSessionModel* session);

 public slots:
  // The shell calls it whenever the panel's flag changed, whoever changed it.
  void noteClickThroughChanged() { emit clickThroughChanged(); }

 signals:
  void clickThroughChanged();
  void interfaceLanguageChanged();

 private:
  DesktopActions actions_;
  std::vector<TaskHandle> restarts_;
};

// What the settings window decides from the session's state (QML singleton
// "SettingsWindowRules").
class SettingsWindowRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // The restart prompt's live variant: a state name of LiveSessionModel.stateName that counts
  // as a running session.
  Q_INVOKABLE bool isSessionActive(const QString& stateName) const;
  // The language identifier built-in titles and language names are shown in, for the interface
  // language `appLanguage` ("en" or "vi").
  Q_INVOKABLE QString preferredLanguage(const QString& appLanguage) const;
};

// The floating subtitle window (QML type "SubtitlePresenter"); a page gets none when the
// application has no panel.
class SubtitlePresenterObject : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SubtitlePresenter)
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)

 public:
  explicit SubtitlePresenterObject(SubtitlePresenting* presenter, QObject* parent = nullptr);

  bool isVisible() const;
  Q_INVOKABLE void show();
  Q_INVOKABLE void hide();

 public slots:
  void noteVisibilityChanged() { emit isVisibleChanged(); }

 signals:
  void isVisibleChanged();

 private:
  SubtitlePresenting* presenter_ = nullptr;
};

}  // namespace quor
