#pragma once

// The link through which the capture hub reaches the virtual microphone's feed coordinator.

#include "QuorAudio/virtualmic/virtual_mic_feed_coordinator.h"
#include "QuorTranslate/mac_capture_hub.h"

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

}  // namespace quor
