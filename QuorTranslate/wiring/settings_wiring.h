#pragma once

// The desktop-only settings, read over the application settings they replaced, and what the
// account's state clears in them.

#include "QuorTranslate/wiring/app_services.h"

namespace quor {

class AccountModel;
class DesktopSettingsStore;

DesktopSettingsStore* wireDesktopSettings(const AppServices& services);

// A deletion that becomes pending forgets the prepared topic; the value at start does not.
void forgetAccountDataOnPendingDeletion(AccountModel& account, DesktopSettingsStore& desktop);

}  // namespace quor
