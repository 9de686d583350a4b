#include "core/async/cancellation.h"

namespace quor {

CancellationRegistration::CancellationRegistration(const std::stop_token& token,
                                                   std::function<void()> callback)
    : callback_(std::make_unique<std::stop_callback<std::function<void()>>>(token,
                                                                            std::move(callback))) {}

CancellationSource::CancellationSource() : state_(std::make_shared<State>()) {}

CancellationSource CancellationSource::linkedTo(const CancellationToken& parent) {
  CancellationSource child;
  // The callback holds the stop state, not our State, so the link makes no cycle.
  child.state_->link =
      parent.onCancel([source = child.state_->source]() mutable { source.request_stop(); });
  return child;
}

}  // namespace quor
