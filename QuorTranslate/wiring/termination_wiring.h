#pragma once

// Quitting disconnects the assistant's reply stream, within a time limit.

#include "QuorTranslate/wiring/app_services.h"

namespace quor {

class TerminationWatcher;

// None without an application object.
TerminationWatcher* wireTerminationWatcher(const AppServices& services);

}  // namespace quor
