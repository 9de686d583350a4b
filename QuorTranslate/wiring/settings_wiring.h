#pragma once

// The desktop-only settings, read over the application settings they replaced, what the
// account's state clears in them, and the system-audio permission that sessions find out.

#include "QuorTranslate/wiring/app_services.h"

#include <functional>

namespace quor {

class AccountModel;
class DesktopSettingsStore;
class LiveSessionModel;

DesktopSettingsStore* wireDesktopSettings(const AppServices& services);

// A deletion that becomes pending forgets the prepared topic; the value at start does not.
void forgetAccountDataOnPendingDeletion(AccountModel& account, DesktopSettingsStore& desktop);

// Sessions capture the system's audio, so they are what tells whether it may be captured: the
// settings keep it as denied once a session fails for lack of the permission, and as granted once
// a live session's capture has heard system sound (`heardSystemAudio`, asked at each level).
// Wire it before the other handlers of the session's states, so that they read the new value.
void keepSystemAudioPermission(LiveSessionModel& session, DesktopSettingsStore& desktop,
                               std::function<bool()> heardSystemAudio);

}  // namespace quor
