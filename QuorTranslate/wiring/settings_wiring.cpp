/*
 * Creates the desktop settings and connects what changes them from outside. Account changes can
 * clear the account's data, and session states and levels update the stored system-audio
 * permission. The handlers have the settings store as their context object, so they end with it.
 */
#include "QuorTranslate/wiring/settings_wiring.h"

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/settings/permission_states.h"

#include <QPointer>

#include <utility>

namespace quor {

DesktopSettingsStore* wireDesktopSettings(const AppServices& services) {
  // A first run's record is written after the first screen, unless a change writes it before.
  auto* desktop = new DesktopSettingsStore(*services.standardDefaults,
                                           QString::fromLatin1(DesktopSettingsStore::kDefaultsKey),
                                           services.settings->settings(), services.owner, true);
  desktop->migrateSavedModel(*services.settings);
  QPointer<DesktopSettingsStore> store = desktop;
  // The store may be gone by the time this runs, hence the weak pointer.
  services.afterFirstScreen->add([store] {
    if (store) store->saveMigration();
  });
  return desktop;
}

void forgetAccountDataOnPendingDeletion(AccountModel& account, DesktopSettingsStore& desktop) {
  QPointer<AccountModel> watched = &account;
  QObject::connect(&account, &AccountModel::pendingDeletionAtChanged, &desktop,
                   [store = &desktop, watched] {
                     // The signal also fires when a deletion is withdrawn, so the present state is
                     // checked and the settings are then left alone.
                     if (watched && watched->hasPendingDeletion()) store->forgetAccountData();
                   });
}

void keepSystemAudioPermission(LiveSessionModel& session, DesktopSettingsStore& desktop,
                               std::function<bool()> heardSystemAudio) {
  QPointer<DesktopSettingsStore> store = &desktop;
  auto keep = [store](const SessionState& state, bool heard) {
    if (!store) return;
    const SystemAudioPermission stored = store->settings().lastSystemAudioPermission;
    const SystemAudioPermission next =
        SystemAudioPermissions::next(stored, state, AudioSourceKind::systemAudio, heard);
    // Levels arrive often, so the store is written only on a real change: if granted is stored and
    // the next value is again granted, nothing is updated.
    if (next != stored)
      store->update([next](DesktopSettings& d) { d.lastSystemAudioPermission = next; });
  };
  // A state change alone is no proof of sound, so heard is false here.
  QObject::connect(&session, &LiveSessionModel::stateChangedTo, &desktop,
                   [keep](const SessionState& state) { keep(state, false); });
  QPointer<LiveSessionModel> watched = &session;
  QObject::connect(&session, &LiveSessionModel::levelChanged, &desktop,
                   [keep, watched, heard = std::move(heardSystemAudio)] {
                     if (!watched) return;
                     const SessionState state = watched->state();
                     // The conditions run left to right: outside a live state the callback is not
                     // asked, and an empty callback counts as nothing heard. A level during a
                     // pause thus passes false even if sound was heard earlier.
                     keep(state, state.is<SessionState::Live>() && heard && heard());
                   });
}

}  // namespace quor
