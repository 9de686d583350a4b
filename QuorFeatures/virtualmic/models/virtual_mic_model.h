#pragma once

// The virtual-microphone driver as the application sees it: the version this build ships
// against the one installed, the install and remove packages, the once-per-version prompt, the
// restart an install may need before the audio server loads the driver, and the test phrase.
// Main thread.

#include "QuorFeatures/interpreter/interpreter_seams.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "core/async/task.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace quor {

struct VirtualMicState {
  struct Installed {
    std::int64_t version;
    bool operator==(const Installed&) const = default;
  };
  struct Outdated {
    std::int64_t installed;
    std::int64_t bundled;
    bool operator==(const Outdated&) const = default;
  };
  struct NotInstalled {
    bool operator==(const NotInstalled&) const = default;
  };
  struct NeedsRestart {
    bool operator==(const NeedsRestart&) const = default;
  };
  std::variant<Installed, Outdated, NotInstalled, NeedsRestart> value = NotInstalled{};

  VirtualMicStateCase stateCase() const;
  bool operator==(const VirtualMicState&) const = default;
};

struct VirtualMicPrompt {
  struct Update {
    std::int64_t installed;
    std::int64_t bundled;
    bool operator==(const Update&) const = default;
  };
  struct Install {
    bool operator==(const Install&) const = default;
  };
  std::variant<Update, Install> value = Install{};
  bool operator==(const VirtualMicPrompt&) const = default;
};

enum class VirtualMicPackage { install, uninstall };

// How a package that started ended: its change is in effect (the audio server was restarted),
// its files are in place or gone but the audio server must be restarted by the user, or it
// failed.
enum class VirtualMicPackageOutcome { applied, needsRestart, failed };

class VirtualMicModel : public QObject, public VirtualMicDriver {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  // "installed", "outdated", "notInstalled" or "needsRestart".
  Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
  // The installed version while installed or outdated; 0 otherwise.
  Q_PROPERTY(qint64 installedVersion READ shownVersion NOTIFY stateChanged)
  Q_PROPERTY(qint64 bundledVersion READ bundledVersion CONSTANT)
  Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
  Q_PROPERTY(bool isReady READ isReady NOTIFY stateChanged)
  Q_PROPERTY(bool installPending READ installPending NOTIFY installPendingChanged)
  Q_PROPERTY(bool isTestPlaying READ isTestPlaying NOTIFY isTestPlayingChanged)
  // "", "install" or "update".
  Q_PROPERTY(QString promptKind READ promptKind NOTIFY promptChanged)
  Q_PROPERTY(qint64 promptInstalled READ promptInstalled NOTIFY promptChanged)
  // "install" or "uninstall" while the last package asked for could not be started; "" once one
  // was, or the driver changed.
  Q_PROPERTY(QString failedPackage READ failedPackage NOTIFY failedPackageChanged)
  // "install" or "uninstall" while that package has done its part and waits for the audio
  // server to be restarted; "" once the driver changed.
  Q_PROPERTY(QString restartPending READ restartPending NOTIFY restartPendingChanged)

 public:
  struct Seams {
    std::function<std::optional<std::int64_t>()> installedVersion;
    // True when the package started; it reports its end to the function it is given, on the
    // main thread, unless it never started.
    std::function<bool(VirtualMicPackage, std::function<void(VirtualMicPackageOutcome)>)>
        openPackage;
    std::function<QCoro::Task<void>()> playTest;
    // Throws nothing; a cancelled sleep simply returns early.
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
  };

  static constexpr std::chrono::milliseconds restartWait{10000};

  VirtualMicModel(std::int64_t bundledVersion, QString appVersion, DesktopSettingsStore& desktop,
                  Seams seams, QObject* parent = nullptr);
  ~VirtualMicModel() override;

  const VirtualMicState& driverState() const { return state_; }
  const std::optional<VirtualMicPrompt>& prompt() const { return prompt_; }
  QString stateName() const;
  qint64 shownVersion() const;
  qint64 bundledVersion() const { return bundledVersion_; }
  QString appVersion() const { return appVersion_; }
  bool isReady() const;
  bool installPending() const { return installPending_; }
  bool isTestPlaying() const { return isTestPlaying_; }
  QString promptKind() const;
  qint64 promptInstalled() const;
  QString failedPackage() const { return failedPackage_; }
  QString restartPending() const { return restartPending_; }

  // VirtualMicDriver
  VirtualMicStateCase state() const override { return state_.stateCase(); }
  Q_INVOKABLE void requestPrompt() override;
  bool hasPrompt() const override { return prompt_.has_value(); }

  void appLaunched();
  void deviceChanged(std::optional<std::int64_t> installedVersion);
  // A started package ended.
  void packageFinished(VirtualMicPackage package, VirtualMicPackageOutcome outcome);
  QCoro::Task<void> appBecameActive();
  QCoro::Task<void> testPlayback();

  Q_INVOKABLE void dismissPrompt();
  // The dialog's confirm: the installer (an update runs it too), then the dismissal.
  Q_INVOKABLE void confirmPrompt();
  Q_INVOKABLE void install();
  Q_INVOKABLE void uninstall();
  // Starts testPlayback and the restart check as tasks the model keeps.
  Q_INVOKABLE void requestTestPlayback();
  void requestAppBecameActive();

 signals:
  void stateChanged();
  void installPendingChanged();
  void isTestPlayingChanged();
  void promptChanged();
  void failedPackageChanged();
  void restartPendingChanged();

 private:
  VirtualMicState stateFor(std::optional<std::int64_t> version) const;
  void setState(const VirtualMicState& state);
  void setPrompt(std::optional<VirtualMicPrompt> prompt);
  void setInstallPending(bool pending);
  void setTestPlaying(bool playing);
  void setFailedPackage(const QString& failed);
  void setRestartPending(const QString& package);
  bool open(VirtualMicPackage package);
  template <TaskBody Body>
  void keep(Body body) {
    std::erase_if(tasks_, [](const TaskHandle& task) { return task.isFinished(); });
    tasks_.push_back(TaskHandle::start(std::move(body)));
  }

  std::int64_t bundledVersion_;
  QString appVersion_;
  DesktopSettingsStore& desktop_;
  Seams seams_;
  bool installPending_ = false;
  VirtualMicState state_;
  std::optional<VirtualMicPrompt> prompt_;
  bool isTestPlaying_ = false;
  QString failedPackage_;
  QString restartPending_;
  std::vector<TaskHandle> tasks_;
};

}  // namespace quor
