/*
 * Builds capture graphs and links each one to the rest of the application. A graph's claims on the
 * virtual microphone go to the coordinator through a locked box shared with the claim closures.
 * Two follower coroutines per graph pass its output kind and the virtual microphone's availability
 * on to the interpreter, until the next graph replaces them. The system's wake signal reaches the
 * coordinator through the same box.
 */
#include "QuorTranslate/mac_capture_hub.h"

#include "QuorFeatures/interpreter/models/interpreter_model.h"

#include <QDBusConnection>

namespace quor {

MacCaptureHub::MacCaptureHub(std::shared_ptr<AudioPlatform> platform, GraphFactory factory,
                             QObject* parent)
    : QObject(parent), probe_{std::move(platform), {}}, factory_(std::move(factory)) {
  if (!factory_) {
    factory_ = [](MacCaptureMode mode, bool microphoneOn, VirtualMicProbe probe,
                  VirtualMicClaimFunction claim) {
      return MacCaptureGraph::create(mode, microphoneOn, std::move(probe), std::move(claim));
    };
  }
}

MacCaptureHub::~MacCaptureHub() = default;

// Graphs already built see the change too, since their claim closure reads the box at each call.
void MacCaptureHub::setCoordinator(std::shared_ptr<VirtualMicFeedCoordinating> coordinator) {
  std::lock_guard lock(feedBox_->lock);
  feedBox_->coordinator = std::move(coordinator);
}

std::shared_ptr<MacCaptureGraph> MacCaptureHub::makeGraph() {
  // Called on the graph's control queue: the lock is held only to read the link.
  VirtualMicClaimFunction claim = [box = feedBox_](VirtualMicClaim c) {
    std::shared_ptr<VirtualMicFeedCoordinating> coordinator;
    {
      std::lock_guard lock(box->lock);
      coordinator = box->coordinator;
    }
    // With no coordinator set, a claim is answered with true.
    return coordinator ? coordinator->claim(c) : true;
  };
  // Unset callbacks give the default mode and a microphone that is off.
  auto graph = factory_(mode ? mode() : MacCaptureMode{}, microphoneOn && microphoneOn(), probe_,
                        std::move(claim));
  graph_ = graph;
  streams_.clear();  // cancels the previous graph's followers
  const QPointer<MacCaptureHub> self(this);
  // Weak, so that the followers do not prolong the graph's life; they end once it is gone.
  const std::weak_ptr<MacCaptureGraph> weak = graph;
  streams_.push_back(TaskHandle::start([self, weak](CancellationToken token) {
    return followOutputKind(self, weak, std::move(token));
  }));
  streams_.push_back(TaskHandle::start([self, weak](CancellationToken token) {
    return followAvailability(self, weak, std::move(token));
  }));
  return graph;
}

QCoro::Task<void> MacCaptureHub::followOutputKind(QPointer<MacCaptureHub> hub,
                                                  std::weak_ptr<MacCaptureGraph> graph,
                                                  CancellationToken token) {
  for (;;) {
    // The graph is held only to start the read, so a waiting follower keeps no graph alive.
    std::optional<AsyncStream<OutputKind>::NextAwaiter> reading;
    {
      const auto strong = graph.lock();
      if (!strong) co_return;
      reading.emplace(strong->outputKind().next(token));
    }
    auto kind = co_await std::move(*reading);
    // An empty result is the end of the stream. The token is checked again after the wait, so a
    // value that arrives as the graph is replaced is not reported.
    if (!kind || token.isCancelled()) co_return;
    // The hub may have been destroyed during the wait, hence the check on each round.
    if (hub && hub->interpreter) hub->interpreter->outputKindChanged(*kind);
  }
}

QCoro::Task<void> MacCaptureHub::followAvailability(QPointer<MacCaptureHub> hub,
                                                    std::weak_ptr<MacCaptureGraph> graph,
                                                    CancellationToken token) {
  for (;;) {
    // The graph is held only to start the read, so a waiting follower keeps no graph alive.
    std::optional<AsyncStream<bool>::NextAwaiter> reading;
    {
      const auto strong = graph.lock();
      if (!strong) co_return;
      reading.emplace(strong->virtualMicAvailable().next(token));
    }
    auto available = co_await std::move(*reading);
    if (!available || token.isCancelled()) co_return;
    if (hub && hub->interpreter) hub->interpreter->virtualMicAvailabilityChanged(*available);
  }
}

void MacCaptureHub::observeWake() {
  if (observingWake_) return;
  QDBusConnection bus = QDBusConnection::systemBus();
  // Without a system bus the flag stays false, so a later call tries again.
  if (!bus.isConnected()) return;
  observingWake_ = bus.connect(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
      SLOT(prepareForSleep(bool)));
}

// logind sends true before the system sleeps and false after it has resumed.
void MacCaptureHub::prepareForSleep(bool sleeping) {
  if (!sleeping) systemDidWake();
}

void MacCaptureHub::systemDidWake() {
  std::shared_ptr<VirtualMicFeedCoordinating> coordinator;
  {
    std::lock_guard lock(feedBox_->lock);
    coordinator = feedBox_->coordinator;
  }
  // Called on a copy with the lock released, so a slow coordinator does not hold up claims or
  // setCoordinator.
  if (coordinator) coordinator->systemDidWake();
}

}  // namespace quor
