/*
 * Turns events about the microphone, the devices, a wake and the capture graph's claims into
 * starts, stops and reopenings of the passthrough, through the functions in Operations. Public
 * calls and watch handlers post jobs to queue_, which change the state and then evaluate, restart
 * or reopen. A job that bumps generation_ voids the delayed evaluations scheduled before it. After
 * a failure waitingForInput_ keeps evaluate from retrying until another event clears it. Posted
 * jobs and handlers hold the coordinator weakly.
 */
#include "QuorAudio/virtualmic/virtual_mic_feed_coordinator.h"

#include <QTimer>

namespace quor {

std::shared_ptr<VirtualMicFeedCoordinator> VirtualMicFeedCoordinator::create(
    bool virtualMicPresent, Operations operations) {
  return std::shared_ptr<VirtualMicFeedCoordinator>(
      new VirtualMicFeedCoordinator(virtualMicPresent, std::move(operations)));
}

VirtualMicFeedCoordinator::VirtualMicFeedCoordinator(bool virtualMicPresent, Operations operations)
    : ops_(std::move(operations)), virtualMicPresent_(virtualMicPresent) {
  // Without an injected timer the delay is a single-shot timer on the queue's context. The lambda
  // can hold a raw pointer to queue_ because it lives in ops_, which is declared after queue_ and
  // so destroyed before it.
  if (!ops_.after) {
    QObject* context = queue_.context();
    SerialExecutor* queue = &queue_;
    ops_.after = [queue, context](Duration delay, std::function<void()> job) {
      queue->submit([context, delay, job = std::move(job)] {
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(delay), context,
                           job);
      });
    };
  }
}

VirtualMicFeedCoordinator::~VirtualMicFeedCoordinator() {
  // The watches first: their handlers find no coordinator afterwards.
  watches_.clear();
}

std::shared_ptr<VirtualMicFeedCoordinator> VirtualMicFeedCoordinator::live(
    const VirtualMicProbe& probe) {
  auto seams = VirtualMicPassthroughSeams::live(probe);
  // Copied out first, because the seams are moved into the passthrough on the next line.
  auto inputUID = seams.defaultInputUID;
  auto passthrough = VirtualMicPassthrough::create(std::move(seams));
  Operations ops;
  // The operations hold the passthrough weakly; the coordinator's passthrough_ owns it. Once it is
  // gone, start fails, stop counts as clean and reopen reports failure.
  std::weak_ptr<VirtualMicPassthrough> weakPassthrough = passthrough;
  ops.start = [weakPassthrough]() -> std::expected<void, AudioError> {
    auto p = weakPassthrough.lock();
    if (!p) return std::unexpected(AudioError::unavailable());
    return p->start();
  };
  ops.stop = [weakPassthrough] {
    auto p = weakPassthrough.lock();
    return !p || p->stop();
  };
  ops.reopen = [weakPassthrough] {
    auto p = weakPassthrough.lock();
    return p && p->restartAfterInputChange();
  };
  ops.inputUID = inputUID;
  auto coordinator = create(probe.deviceID().has_value(), std::move(ops));
  coordinator->passthrough_ = passthrough;
  std::weak_ptr<VirtualMicFeedCoordinator> weak = coordinator;
  // Runs on the passthrough's queue, possibly while the coordinator's queue is blocked in reopen
  // waiting for that very call. It therefore only posts a job; waiting for the coordinator here
  // would deadlock. A strong capture would be a cycle, since the coordinator owns the passthrough
  // that stores this handler.
  passthrough->setFailureHandler([weak] {
    auto c = weak.lock();
    if (!c) return;
    c->onQueue([](VirtualMicFeedCoordinator& self) {
      ++self.generation_;
      self.running_ = false;
      self.waitingForInput_ = true;
    });
  });
  if (probe.platform) {
    // A device that is found counts as present even when its version cannot be read, as it
    // does at the start.
    coordinator->watches_.push_back(
        probe.platform->watch(AudioPlatformSignal::devicesChanged, [weak, probe] {
          auto c = weak.lock();
          if (!c) return;
          // Any change of the device list gets here, so an unrelated device coming or going also
          // clears the latch while the virtual microphone is present.
          const bool present = probe.deviceID().has_value();
          c->onQueue([present](VirtualMicFeedCoordinator& self) { self.presentChanged(present); });
        }));
    coordinator->watches_.push_back(
        probe.platform->watch(AudioPlatformSignal::defaultInputChanged, [weak] {
          if (auto c = weak.lock()) c->defaultInputChanged();
        }));
  }
  return coordinator;
}

void VirtualMicFeedCoordinator::onQueue(std::function<void(VirtualMicFeedCoordinator&)> job) {
  std::weak_ptr<VirtualMicFeedCoordinator> weak = weak_from_this();
  queue_.submit([weak, job = std::move(job)] {
    if (auto self = weak.lock()) job(*self);
  });
}

void VirtualMicFeedCoordinator::sync() {
  // Does not wait for a debounced evaluation whose timer has yet to fire.
  queue_.runSync([] {});
}

bool VirtualMicFeedCoordinator::isRunning() {
  bool value = false;
  queue_.runSync([&] { value = running_; });
  return value;
}

bool VirtualMicFeedCoordinator::isWaitingForInput() {
  bool value = false;
  queue_.runSync([&] { value = waitingForInput_; });
  return value;
}

// Tries once and does not check the facts itself. The input is remembered so that inputChangedJob
// can ignore later notifications about the same device.
void VirtualMicFeedCoordinator::startNow() {
  if (auto started = ops_.start(); started) {
    running_ = true;
    lastInputUID_ = ops_.inputUID();
  } else {
    // The passthrough has logged the cause.
    waitingForInput_ = true;
  }
}

// Compares what should run with what does: wanted and neither running nor latched starts it,
// unwanted but running stops it, and the rest is left alone. The reason is logged only for a clean
// stop; a stop that timed out is logged as a timeout and sets the latch.
void VirtualMicFeedCoordinator::evaluate(std::optional<PassthroughStopReason> reason) {
  if (!interpreterLive_ && microphoneOn_ && virtualMicPresent_) {
    if (running_ || waitingForInput_) return;
    startNow();
    return;
  }
  if (!running_) return;
  const bool clean = ops_.stop();
  running_ = false;
  if (clean) {
    if (reason) ops_.log(MacCaptureLog::PassthroughStop{*reason});
  } else {
    waitingForInput_ = true;
    ops_.log(MacCaptureLog::PassthroughError{PassthroughErrorReason::timeout});
  }
}

void VirtualMicFeedCoordinator::debouncedEvaluate(std::optional<PassthroughStopReason> reason) {
  // Taken now and compared after the delay. If it was 6 here and a microphone switch has since
  // made it 7, the delayed job does nothing, as the switch has already evaluated the newer state.
  const std::int64_t remembered = generation_;
  std::weak_ptr<VirtualMicFeedCoordinator> weak = weak_from_this();
  ops_.after(debounce, [weak, remembered, reason] {
    auto self = weak.lock();
    if (!self) return;
    self->onQueue([remembered, reason](VirtualMicFeedCoordinator& c) {
      if (c.generation_ == remembered) c.evaluate(reason);
    });
  });
}

void VirtualMicFeedCoordinator::restart() {
  if (!running_) {
    evaluate(std::nullopt);
    return;
  }
  // While running_ is true the microphone is on, the device present and the interpreter not live,
  // because an event that ends one of these stops the passthrough in the same job. A clean stop
  // can thus go straight to startNow.
  const bool clean = ops_.stop();
  running_ = false;
  if (clean) {
    startNow();
  } else {
    waitingForInput_ = true;
    ops_.log(MacCaptureLog::PassthroughError{PassthroughErrorReason::timeout});
  }
}

void VirtualMicFeedCoordinator::setMicrophoneOn(bool on, PassthroughStopReason reason) {
  onQueue([on, reason](VirtualMicFeedCoordinator& self) {
    ++self.generation_;
    self.microphoneOn_ = on;
    if (on) self.waitingForInput_ = false;
    self.evaluate(reason);
  });
}

void VirtualMicFeedCoordinator::presentChanged(bool present) {
  ++generation_;
  virtualMicPresent_ = present;
  // A lost device stops the passthrough at once. One that appears waits out the debounce, so of
  // several quick appearances only the last leads to a start.
  if (!present) {
    evaluate(PassthroughStopReason::deviceGone);
    return;
  }
  waitingForInput_ = false;
  debouncedEvaluate(PassthroughStopReason::deviceGone);
}

void VirtualMicFeedCoordinator::setVirtualMicPresent(bool present) {
  onQueue([present](VirtualMicFeedCoordinator& self) { self.presentChanged(present); });
}

void VirtualMicFeedCoordinator::defaultInputChanged() {
  {
    std::lock_guard lock(inputChangeLock_);
    // The flag stays set until the job has acted, so notifications in between add no job; the
    // comparison at the end of inputChangedJob picks up what they announced.
    if (inputChangePending_) return;
    inputChangePending_ = true;
  }
  onQueue([](VirtualMicFeedCoordinator& self) { self.inputChangedJob(); });
}

void VirtualMicFeedCoordinator::inputChangedJob() {
  const auto uid = ops_.inputUID();
  // Nothing changed: this must not cancel a debounced start that is still pending.
  if (uid && lastInputUID_ && *uid == *lastInputUID_) {
    std::lock_guard lock(inputChangeLock_);
    inputChangePending_ = false;
    return;
  }
  ++generation_;
  lastInputUID_ = uid;
  waitingForInput_ = false;
  if (running_ && !interpreterLive_) {
    if (ops_.reopen) {
      // The default may have moved on during the reopening, so it is read again. After a failure
      // running_ is still true here; the job posted by the failure handler clears it.
      if (ops_.reopen()) lastInputUID_ = ops_.inputUID();
    } else {
      restart();
    }
  } else {
    evaluate(std::nullopt);
  }
  {
    std::lock_guard lock(inputChangeLock_);
    inputChangePending_ = false;
  }
  // Catches a change whose notification was swallowed while the flag was set. If the job acted on
  // B and the default is now C, another job is queued; an unreadable default queues none.
  const auto now = ops_.inputUID();
  if (now && (!lastInputUID_ || *now != *lastInputUID_)) defaultInputChanged();
}

void VirtualMicFeedCoordinator::systemDidWake() {
  onQueue([](VirtualMicFeedCoordinator& self) {
    if (self.interpreterLive_) return;
    ++self.generation_;
    self.waitingForInput_ = false;
    self.restart();
  });
}

bool VirtualMicFeedCoordinator::claim(VirtualMicClaim claim) {
  bool answer = true;
  queue_.runSync([&] {
    ++generation_;
    if (std::holds_alternative<VirtualMicClaim::Acquire>(claim.value)) {
      interpreterLive_ = true;
      if (!running_) return;
      // Stopping inside the claim lets the caller learn from the answer whether the output has let
      // go of the device.
      const bool clean = ops_.stop();
      running_ = false;
      if (clean) {
        ops_.log(MacCaptureLog::PassthroughStop{PassthroughStopReason::handover});
      } else {
        waitingForInput_ = true;
        ops_.log(MacCaptureLog::PassthroughError{PassthroughErrorReason::timeout});
        answer = false;
      }
      return;
    }
    interpreterLive_ = false;
    if (std::get<VirtualMicClaim::Release>(claim.value).resume) {
      debouncedEvaluate(PassthroughStopReason::handover);
    } else {
      // The latch keeps the passthrough off after such a release until the microphone is switched
      // on, the input changes, the system wakes or the device list changes with the device
      // present.
      waitingForInput_ = true;
      ops_.log(MacCaptureLog::PassthroughStop{PassthroughStopReason::handoverTimeout});
    }
  });
  return answer;
}

}  // namespace quor
