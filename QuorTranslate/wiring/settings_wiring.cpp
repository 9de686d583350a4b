#include "QuorTranslate/wiring/settings_wiring.h"

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"

#include <QPointer>

namespace quor {

DesktopSettingsStore* wireDesktopSettings(const AppServices& services) {
  // A first run's record is written after the first screen, unless a change writes it before.
  auto* desktop = new DesktopSettingsStore(*services.standardDefaults,
                                           QString::fromLatin1(DesktopSettingsStore::kDefaultsKey),
                                           services.settings->settings(), services.owner, true);
  desktop->migrateSavedModel(*services.settings);
  QPointer<DesktopSettingsStore> store = desktop;
  services.afterFirstScreen->add([store] {
    if (store) store->saveMigration();
  });
  return desktop;
}

void forgetAccountDataOnPendingDeletion(AccountModel& account, DesktopSettingsStore& desktop) {
  QPointer<AccountModel> watched = &account;
  QObject::connect(&account, &AccountModel::pendingDeletionAtChanged, &desktop,
                   [store = &desktop, watched] {
                     if (watched && watched->hasPendingDeletion()) store->forgetAccountData();
                   });
}

}  // namespace quor
