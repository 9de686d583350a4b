#pragma once

// What the live session model needs of the account and of the network, as small interfaces
// their owners implement, and the parts of its world a test replaces.

#include "QuorRealtime/engine/live_session_engine.h"
#include "core/async/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quor {

class Localizer;

// The signed-in account as the session sees it.
class LiveSessionAccount {
 public:
  virtual ~LiveSessionAccount() = default;
  // The scheduled deletion date; present means a deletion is pending.
  virtual std::optional<QString> pendingDeletionAt() const = 0;
  // Reloads the account; failures stay inside the account.
  virtual QCoro::Task<void> refresh() = 0;
};

// Reports whether the network path is usable: once when started, then on every change. Reports
// arrive on the thread that started the monitor.
class NetworkPathMonitor {
 public:
  virtual ~NetworkPathMonitor() = default;
  virtual void start(std::function<void(bool satisfied)> onPath) = 0;
  virtual void cancel() = 0;
};

// Over QNetworkInformation's reachability. No backend, or a reachability it does not know,
// counts as satisfied: the engine's own reconnection then covers a lost network.
std::shared_ptr<NetworkPathMonitor> makeSystemPathMonitor();

struct LiveSessionSeams {
  std::shared_ptr<LiveSessionAccount> account;
  // The system's monitor when none is given.
  std::shared_ptr<NetworkPathMonitor> pathMonitor{};
  // The engine's sleeps and the clock of automatic context. Must outlive the model.
  Clock* clock = &ContinuousClock::shared();
  // The engine's ticks; one a second on `clock` when none is given.
  LiveSessionEngine::MakeTicks engineTicks{};
  std::function<QString()> timeZone{};
  // Texts of the subtitle notice; keys are shown as they are without one.
  const Localizer* localizer = nullptr;
};

}  // namespace quor
