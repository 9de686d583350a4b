#pragma once

// The virtual microphone's long-lived parts, as the composition root builds them: the probe over
// the session's PipeWire, the feed coordinator with its passthrough, the synthesizer of the test
// sentence, and the link through which the capture hub reaches the coordinator.

#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorAudio/virtualmic/virtual_mic_feed_coordinator.h"
#include "QuorFeatures/interpreter/mac_capture_hub.h"

#include <memory>

namespace quor {

// The coordinator as the capture hub uses it.
class VirtualMicFeedLink final : public VirtualMicFeedCoordinating {
 public:
  explicit VirtualMicFeedLink(std::shared_ptr<VirtualMicFeedCoordinator> coordinator)
      : coordinator_(std::move(coordinator)) {}
  bool claim(VirtualMicClaim claim) override { return coordinator_->claim(claim); }
  void systemDidWake() override { coordinator_->systemDidWake(); }

 private:
  std::shared_ptr<VirtualMicFeedCoordinator> coordinator_;
};

// A probe over its own connection to the session's PipeWire (none answering: a probe that finds
// nothing).
VirtualMicProbe openVirtualMicProbe();

}  // namespace quor
