#pragma once

// What the workspace's views read of the models that live in the composition root, in the form
// QML binds to: the dock's presentation for the session's state, the permission rows, and the
// values the layout derives from the session; and the operations behind the dock's buttons,
// the permission card and the notice band. Models of features this build lacks (the
// interpreter, the microphone switch, sharing) are absent, and the views hide their controls.
//
//   WorkspaceModel workspace(session, desktop, notice, navigation, actions, clock);
//   workspace.setInterpreter(interpreter);  // later, once that feature is wired

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/share/models/share_model.h"
#include "QuorFeatures/workspace/desktop_actions.h"
#include "QuorFeatures/workspace/dock_presentation.h"
#include "QuorFeatures/workspace/models/context_badge_pulse.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/models/desktop_permission_notice.h"
#include "core/interpreter/interpreter_controls.h"
#include "core/interpreter/microphone_switch.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace quor {

class SubtitlePresenting;

namespace DockViews {
QString actionName(DockAction action);
std::optional<DockAction> actionFrom(QStringView name);
QString identifier(DockAction action);
// The icon buttons' roles: pause and resume soft, stop danger, share plain.
QString iconRole(DockAction action);
QString toneName(DockTone tone);
// The presentation as the dock reads it: the buttons split around the first share button
// (`leading` up to and including it, `trailing` the rest). Without sharing in the build the
// share button is left out.
QVariantMap view(const DockPresentation& presentation, bool shareAvailable);
}  // namespace DockViews

namespace PermissionViews {
QVariantList rows(const std::vector<DesktopPermissionNotice::Row>& rows,
                  bool isRequestingMicrophone);
}  // namespace PermissionViews

class WorkspaceModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(quor::LiveSessionModel* session READ session CONSTANT)
  Q_PROPERTY(quor::DesktopSettingsStore* desktop READ desktop CONSTANT)
  Q_PROPERTY(quor::ContextBadgePulse* contextPulse READ contextPulse CONSTANT)
  // Notifies only when the presentation changed, so the dock keeps its buttons (and their
  // focus) while the transcript grows.
  Q_PROPERTY(QVariantMap dock READ dock NOTIFY dockChanged)
  Q_PROPERTY(bool controlsLocked READ controlsLocked NOTIFY dockChanged)
  Q_PROPERTY(bool isLive READ isLive NOTIFY sessionViewChanged)
  Q_PROPERTY(bool isPausedByUser READ isPausedByUser NOTIFY sessionViewChanged)
  Q_PROPERTY(bool showsWelcome READ showsWelcome NOTIFY sessionViewChanged)
  Q_PROPERTY(QVariantList permissionRows READ permissionRows NOTIFY permissionChanged)
  Q_PROPERTY(QString permissionBannerKey READ permissionBannerKey NOTIFY permissionChanged)
  Q_PROPERTY(bool isRequestingMicrophone READ isRequestingMicrophone NOTIFY permissionChanged)
  Q_PROPERTY(QObject* interpreter READ interpreter NOTIFY interpreterChanged)
  Q_PROPERTY(QObject* microphone READ microphone NOTIFY microphoneChanged)
  // The share model, or null when the build offers no sharing (its button and sheet are absent).
  Q_PROPERTY(quor::ShareModel* share READ share NOTIFY shareChanged)
  Q_PROPERTY(bool shareAvailable READ shareAvailable NOTIFY shareChanged)
  Q_PROPERTY(bool subtitlesAvailable READ subtitlesAvailable NOTIFY subtitlesChanged)
  Q_PROPERTY(bool subtitlesVisible READ subtitlesVisible NOTIFY subtitlesChanged)

 public:
  WorkspaceModel(LiveSessionModel* session, DesktopSettingsStore* desktop,
                 DesktopPermissionNotice* notice, DesktopNavigation* navigation,
                 DesktopActions actions, Clock& clock, QObject* parent = nullptr);

  LiveSessionModel* session() const { return session_; }
  DesktopSettingsStore* desktop() const { return desktop_; }
  ContextBadgePulse* contextPulse() const { return pulse_; }

  QVariantMap dock() const;
  DockPresentation presentation() const;
  bool controlsLocked() const { return shown_.controlsLocked; }
  bool isLive() const;
  bool isPausedByUser() const;
  bool showsWelcome() const;

  std::vector<DesktopPermissionNotice::Row> shownPermissionRows() const;
  QVariantList permissionRows() const;
  QString permissionBannerKey() const;
  bool isRequestingMicrophone() const { return isRequestingMicrophone_; }
  MicrophonePermission microphoneStatus() const { return microphoneStatus_; }

  // The interpreter and microphone switch models; none until that feature is wired.
  QObject* interpreter() const { return interpreterObject_; }
  void setInterpreter(InterpreterControls* interpreter);
  QObject* microphone() const { return microphoneObject_; }
  void setMicrophone(MicrophoneSwitch* microphone);
  ShareModel* share() const { return share_; }
  void setShare(ShareModel* share);
  bool shareAvailable() const { return share_ != nullptr; }

  // Whoever wires the presenter also forwards its visibility changes to subtitlesChanged().
  void setSubtitlePresenter(SubtitlePresenting* presenter);
  bool subtitlesAvailable() const { return presenter_ != nullptr; }
  bool subtitlesVisible() const;

  // The dock's buttons by action name ("start", "pause", ...).
  Q_INVOKABLE void perform(const QString& action);
  Q_INVOKABLE void toggleSubtitles();
  Q_INVOKABLE void toggleMicrophone();
  Q_INVOKABLE void toggleInterpreterConfig();
  // A permission row's button, by the row's kind and action names.
  Q_INVOKABLE void performPermission(const QString& kind, const QString& action);
  Q_INVOKABLE void requestMicrophone();
  Q_INVOKABLE void dismissPermission();
  Q_INVOKABLE void openSpokenContent();
  Q_INVOKABLE void openAudioSettings();
  Q_INVOKABLE void closeDrawer();
  // A language's name in the current locale with its first letter upper-cased (the code when the
  // locale has no name), as the notices show it.
  Q_INVOKABLE QString noticeLanguageName(const QString& code) const;
  // The application became active, or the microphone switch changed.
  Q_SLOT void refreshMicrophoneStatus();

 signals:
  void sessionViewChanged();
  void dockChanged();
  void permissionChanged();
  void interpreterChanged();
  void microphoneChanged();
  void shareChanged();
  void subtitlesChanged();

 private:
  void start();
  void updatePresentation();
  void newSession();
  void setMicrophoneStatus(MicrophonePermission status);
  bool canRequestMicrophone() const;
  bool wantsPermissionCard() const;
  InterpreterControls* liveInterpreter() const {
    return interpreterObject_ ? interpreter_ : nullptr;
  }
  MicrophoneSwitch* liveMicrophone() const { return microphoneObject_ ? microphone_ : nullptr; }
  void keep(TaskHandle task);

  QPointer<LiveSessionModel> session_;
  QPointer<DesktopSettingsStore> desktop_;
  QPointer<DesktopPermissionNotice> notice_;
  QPointer<DesktopNavigation> navigation_;
  DesktopActions actions_;
  ContextBadgePulse* pulse_;
  // Each interface is used only while its object is alive.
  InterpreterControls* interpreter_ = nullptr;
  QPointer<QObject> interpreterObject_;
  MicrophoneSwitch* microphone_ = nullptr;
  QPointer<QObject> microphoneObject_;
  QMetaObject::Connection microphoneConnections_[2];
  QPointer<ShareModel> share_;
  SubtitlePresenting* presenter_ = nullptr;
  MicrophonePermission microphoneStatus_;
  DockPresentation shown_;
  // The state a New session left behind, until the state changes.
  std::optional<SessionState> freshFrom_;
  bool isRequestingMicrophone_ = false;
  std::vector<TaskHandle> tasks_;
};

}  // namespace quor
