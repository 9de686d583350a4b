// The signed-in session survives a second adapter over the real secure store (a private
// gnome-keyring), and a sign-out removes it from there.

#include "QuorFirebase/firebase_auth_provider.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "core/secure/keychain_store.h"
#include "tests/firebase/identity_emulator.h"

#include <gtest/gtest.h>

#include <QWindow>

namespace quor {
namespace {

// Takes one account through three providers that share a keyring-backed store. The first provider
// is destroyed before the second is built, so the second has to pick the session up from the
// store, and the third has to find nothing after the second signs out. Coroutine calls go through
// await, which runs an event loop until the task is done.
template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

TEST(IdentityPersistence, SessionSurvivesASecondProviderOverTheKeyring) {
  // Stops before a store is opened, so a run outside the wrapper writes nothing to the keyring of
  // the desktop session.
  ASSERT_TRUE(std::getenv("QUOR_TEST_SECRET_SERVICE")) << "run through with_keyring.sh";
  test::IdentityEmulator emulator;
  QString why;
  ASSERT_TRUE(emulator.start(&why)) << why.toStdString();
  FirebaseApp::resetForTesting();
  FirebaseApp::configure(emulator.options());
  auto keyring = std::make_shared<KeychainStore>(QStringLiteral("io.quortech.translate.test"));
  FirebaseAuthProvider::Services services;
  services.secureStore = keyring;

  QString uid;
  {
    FirebaseAuthProvider first([] { return nullptr; }, services);
    const auto user = await(first.signUp(QStringLiteral("Kay"), QStringLiteral("kay@example.com"),
                                         QStringLiteral("secret1")));
    ASSERT_TRUE(user);
    uid = user->uid;
  }
  FirebaseAuthProvider second([] { return nullptr; }, services);
  ASSERT_TRUE(second.currentUser());
  EXPECT_EQ(second.currentUser()->uid, uid);
  EXPECT_EQ(second.currentUser()->displayName, QStringLiteral("Kay"));
  EXPECT_TRUE(await(second.idToken(true)));
  ASSERT_TRUE(second.signOut());
  // Asks the store itself, because an empty current user could also come from memory alone.
  EXPECT_EQ(keyring->string(IdentityClient::kSessionKey), std::nullopt);
  FirebaseAuthProvider third([] { return nullptr; }, services);
  EXPECT_EQ(third.currentUser(), std::nullopt);
  FirebaseApp::resetForTesting();
}

}  // namespace
}  // namespace quor
