#pragma once

// The account, the live session over it, and the root and sign-in models, as the composition
// root builds them one after another.

#include "QuorTranslate/wiring/app_services.h"
#include "QuorTranslate/wiring/model_bridges.h"

#include <memory>

namespace quor {

class AppModel;
class AuthModel;
class DesktopPendingVerification;

struct AccountWiring {
  AccountModel* account = nullptr;
  // The account as the app model and the live session read it.
  std::shared_ptr<AccountBridge> bridge;
};
AccountWiring wireAccount(const AppServices& services);

// A pending deletion forbids starting.
LiveSessionModel* wireLiveSession(const AppServices& services, const AccountWiring& account);

struct SignInWiring {
  AppModel* app = nullptr;
  AuthModel* auth = nullptr;
  // Present only behind the identity service's verification gate.
  DesktopPendingVerification* pendingVerification = nullptr;
};
// The app model follows the account's scheduled deletion.
SignInWiring wireSignIn(const AppServices& services, const AccountWiring& account);

}  // namespace quor
