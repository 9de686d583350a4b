#pragma once

// The assistant's reply stream of a build without a channel server: subscribing fails with
// notConfigured at once, both streams it hands out have already ended, and disconnecting has
// nothing to do. It holds no state.

#include "core/assistant/assistant_stream.h"

namespace quor {

class UnconfiguredAssistantStream final : public AssistantStreaming {
 public:
  QCoro::Task<std::expected<void, AssistantStreamFailure>> ensureSubscribed(
      QString uid, std::chrono::milliseconds timeout) override;
  QCoro::Task<AssistantStreamEvents> events() override;
  QCoro::Task<AssistantStreamStates> states() override;
  QCoro::Task<void> disconnect() override;
};

}  // namespace quor
