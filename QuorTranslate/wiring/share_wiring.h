#pragma once

// Sharing the live session, when the build names where viewers join: the share model over the
// backend's share endpoints, fed the live session's server sessions and states. A sign-out stops
// the session, and the stop resets the share.

#include "QuorTranslate/wiring/app_services.h"

namespace quor {

class LiveSessionModel;
class ShareModel;

// None without a share join base URL; its button and sheet are then absent. Wire it before the
// interpreter, so that the share sees each state first.
ShareModel* wireShare(const AppServices& services, LiveSessionModel& session);

}  // namespace quor
