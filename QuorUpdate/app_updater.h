#pragma once

// The application's one contact with the update framework: it starts the framework, reports
// whether a check may start (once at creation, then on every change), starts a check when asked,
// hands an update ready to install to the application as its version and an install action,
// and logs failed update cycles, except the framework's "no update found".

#include "QuorUpdate/update_framework.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quor {

class AppUpdater final : public QObject, private UpdaterDelegate {
  Q_OBJECT
 public:
  using OnReady = std::function<void(const QString& version, std::function<void()> installNow)>;
  using OnCanCheckChanged = std::function<void(bool)>;

  AppUpdater(std::unique_ptr<UpdateFramework> framework, OnReady onReady,
             OnCanCheckChanged onCanCheckChanged, QObject* parent = nullptr);
  ~AppUpdater() override;

  void checkForUpdates();
  UpdateFramework* framework() const { return framework_.get(); }

  // "domain:code", or none for the framework's "no update found".
  static std::optional<QString> failureToken(const UpdateError& error);

 private:
  bool willInstallUpdateOnQuit(const QString& displayVersion,
                               std::function<void()> installNow) override;
  void didFinishUpdateCycle(bool userInitiated, const std::optional<UpdateError>& error) override;

  OnReady onReady_;
  OnCanCheckChanged onCanCheckChanged_;
  std::unique_ptr<UpdateFramework> framework_;
};

}  // namespace quor
