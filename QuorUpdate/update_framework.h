#pragma once

// The application update framework as the update checker sees it: whether a check may start
// now (with its changes), a check the user started, and two delegate calls: an update is ready
// to be installed when the application quits, and an update cycle ended (with its error, if
// any). Errors carry a domain and a code; the framework's own domain has the code
// kNoUpdateFound for a check that found nothing newer.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quor {

struct UpdateError {
  QString domain;
  int code = 0;
  bool operator==(const UpdateError&) const = default;
};

class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;
  // Returns whether the application takes over when to run `installNow`.
  virtual bool willInstallUpdateOnQuit(const QString& displayVersion,
                                       std::function<void()> installNow) = 0;
  virtual void didFinishUpdateCycle(bool userInitiated,
                                    const std::optional<UpdateError>& error) = 0;
};

class UpdateFramework : public QObject {
  Q_OBJECT
 public:
  static constexpr auto kErrorDomain = "io.quortech.translate.update";
  static constexpr int kNoUpdateFound = 1001;

  using QObject::QObject;

  virtual void setDelegate(UpdaterDelegate* delegate) = 0;
  // Starts the scheduled checks.
  virtual void start() = 0;
  virtual bool canCheckForUpdates() const = 0;
  // A check the user asked for; the framework shows its own small dialogs for it.
  virtual void checkForUpdatesByUser() = 0;

 signals:
  void canCheckForUpdatesChanged(bool canCheck);
};

// A build without a feed: nothing can be checked.
class NullUpdateFramework final : public UpdateFramework {
 public:
  using UpdateFramework::UpdateFramework;
  void setDelegate(UpdaterDelegate*) override {}
  void start() override {}
  bool canCheckForUpdates() const override { return false; }
  void checkForUpdatesByUser() override {}
};

}  // namespace quor
