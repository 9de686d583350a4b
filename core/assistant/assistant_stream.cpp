/*
 * Gives the stream's states and failures their text through lookup tables, and reads the request
 * id from whichever kind of event is held.
 */
#include "core/assistant/assistant_stream.h"

#include "core/session/enum_text.h"

namespace quor {

namespace {

constexpr EnumCase<AssistantStreamState> kStates[] = {
    {AssistantStreamState::disconnected, u"disconnected"},
    {AssistantStreamState::connecting, u"connecting"},
    {AssistantStreamState::connected, u"connected"},
    {AssistantStreamState::reconnecting, u"reconnecting"},
};

constexpr EnumCase<AssistantStreamFailure> kFailures[] = {
    {AssistantStreamFailure::channelUnavailable, u"channelUnavailable"},
    {AssistantStreamFailure::notConfigured, u"notConfigured"},
};

}  // namespace

const QString& AssistantStreamEvent::requestId() const {
  // The reference points into this event and must not outlive it. Each alternative of the variant
  // needs a requestId member, or this does not compile.
  return std::visit([](const auto& event) -> const QString& { return event.requestId; }, value);
}

QString logName(AssistantStreamState state) { return enumName(kStates, state); }

QString toString(AssistantStreamFailure failure) { return enumName(kFailures, failure); }

}  // namespace quor
