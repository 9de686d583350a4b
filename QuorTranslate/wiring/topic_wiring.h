#pragma once

// The conversation topics: the preset catalogue and the user's own topics of the record of
// services, the selection in the application settings, handed to the live session; a change of
// the signed-in account wipes them.

#include "QuorTranslate/wiring/app_services.h"

namespace quor {

class LiveSessionModel;
class TopicModel;

// Built names follow the interface language.
TopicModel* wireTopics(const AppServices& services, LiveSessionModel& session);

}  // namespace quor
