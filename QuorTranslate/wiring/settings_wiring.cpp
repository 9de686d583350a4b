#include "QuorTranslate/wiring/settings_wiring.h"

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"

#include <QPointer>

namespace quor {

DesktopSettingsStore* wireDesktopSettings(const AppServices& services) {
  auto* desktop = new DesktopSettingsStore(*services.standardDefaults,
                                           QString::fromLatin1(DesktopSettingsStore::kDefaultsKey),
                                           services.settings->settings(), services.owner);
  desktop->migrateSavedModel(*services.settings);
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
