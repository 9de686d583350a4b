#pragma once

// The assistant's reply stream as the composition root builds it: over the channel server when
// the build names one, the placeholder otherwise.

#include "api/api_client.h"
#include "core/assistant/assistant_stream.h"
#include "core/config/app_environment.h"

#include <memory>
#include <optional>

namespace quor {

// Channel subscriptions are authorised through the backend's broadcasting endpoint; the stream's
// lines go to the "assistant" log. Call on the GUI thread, where the backend client lives.
std::shared_ptr<AssistantStreaming> makeAssistantStream(const std::optional<ReverbSettings>& reverb,
                                                        const APIClient& api);

}  // namespace quor
