#pragma once

// The shell's views of the feature models: the tray menu and the subtitle panel read the live
// session through LiveSessionControls, and the app model and the live session read the account
// through their own small interfaces. Each holds its model weakly.

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/app/models/app_seams.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/live/models/live_session_seams.h"
#include "QuorTranslate/live_session_controls.h"
#include "core/interpreter/interpreter_controls.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace quor {

class Localizer;

class LiveSessionBridge final : public LiveSessionControls {
  Q_OBJECT
 public:
  // The context a start hands over, read at each start.
  using StartContext = std::function<std::optional<SonioxContext>()>;
  LiveSessionBridge(LiveSessionModel* model, const Localizer* localizer, StartContext startContext,
                    QObject* parent = nullptr);

  SessionState state() const override;
  bool canStart() const override;
  QString stateText() const override;
  QList<design::SubtitleLine> subtitleLines() const override;
  std::optional<QString> subtitleNotice() const override;
  void start() override;
  void pause() override;
  void resume() override;
  void stop() override;
  // Where a start goes instead of the model once the interpreter's gate is in front of it; the
  // gate reads the start context itself.
  void setStartThrough(InterpreterControls* gate);

 private:
  QPointer<LiveSessionModel> model_;
  const Localizer* localizer_;
  StartContext startContext_;
  InterpreterControls* gate_ = nullptr;
  QPointer<QObject> gateObject_;
};

class AccountBridge final : public AccountDeletionState, public LiveSessionAccount {
 public:
  explicit AccountBridge(AccountModel* model) : model_(model) {}

  QCoro::Task<void> refresh() override;
  bool hasPendingDeletion() const override { return model_ && model_->hasPendingDeletion(); }
  void setOnDeletionStateChange(std::function<void()> handler) override;
  std::optional<QString> pendingDeletionAt() const override;

 private:
  QPointer<AccountModel> model_;
};

}  // namespace quor
