#pragma once

// What outlives one session on the audio side: the virtual-microphone probe, the link to the
// feed coordinator (locked, since graphs claim from their own threads), a weak link to the
// session's capture graph and to the interpreter, which hears each graph's output kind and
// virtual-microphone availability. After the system wakes it lets the coordinator resume.

#include "QuorAudio/capture/mac_capture_graph.h"
#include "QuorAudio/capture/mac_capture_seams.h"
#include "core/async/task.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quor {

class InterpreterModel;

// The feed coordinator as the hub uses it.
class VirtualMicFeedCoordinating {
 public:
  virtual ~VirtualMicFeedCoordinating() = default;
  // Any thread: whether the graph may take the virtual microphone (acquire), or its hand-back.
  virtual bool claim(VirtualMicClaim claim) = 0;
  // Main thread.
  virtual void systemDidWake() = 0;
};

class MacCaptureHub : public QObject {
  Q_OBJECT

 public:
  using GraphFactory = std::function<std::shared_ptr<MacCaptureGraph>(
      MacCaptureMode, bool microphoneOn, VirtualMicProbe, VirtualMicClaimFunction)>;

  // The live factory builds graphs over the probe's platform.
  explicit MacCaptureHub(std::shared_ptr<AudioPlatform> platform, GraphFactory factory = {},
                         QObject* parent = nullptr);
  ~MacCaptureHub() override;

  const VirtualMicProbe& probe() const { return probe_; }
  // The graph built last, while the session keeps it.
  std::shared_ptr<MacCaptureGraph> graph() const { return graph_.lock(); }

  // Installed by the composition root.
  std::function<MacCaptureMode()> mode = [] { return MacCaptureMode{}; };
  std::function<bool()> microphoneOn = [] { return false; };
  QPointer<InterpreterModel> interpreter;
  void setCoordinator(std::shared_ptr<VirtualMicFeedCoordinating> coordinator);

  // A new graph for a session; the previous graph's reports no longer reach the interpreter.
  std::shared_ptr<MacCaptureGraph> makeGraph();
  // Registers once for the system's wake (logind's PrepareForSleep on the system bus); without
  // a system bus nothing is observed.
  void observeWake();
  // A wake: the coordinator, when there is one, resumes its feed.
  void systemDidWake();

 private slots:
  void prepareForSleep(bool sleeping);

 private:
  struct FeedBox {
    std::mutex lock;
    std::shared_ptr<VirtualMicFeedCoordinating> coordinator;
  };

  static QCoro::Task<void> followOutputKind(QPointer<MacCaptureHub> hub,
                                            std::weak_ptr<MacCaptureGraph> graph,
                                            CancellationToken token);
  static QCoro::Task<void> followAvailability(QPointer<MacCaptureHub> hub,
                                              std::weak_ptr<MacCaptureGraph> graph,
                                              CancellationToken token);

  VirtualMicProbe probe_;
  GraphFactory factory_;
  std::weak_ptr<MacCaptureGraph> graph_;
  std::shared_ptr<FeedBox> feedBox_ = std::make_shared<FeedBox>();
  std::vector<TaskHandle> streams_;
  bool observingWake_ = false;
};

}  // namespace quor
