// The container against the identity service's emulator: with the service configured, sign-up
// through the sign-in model waits for the address, verification lets the user in, the route
// becomes ready, and signing out brings the sign-in screen's route back.

#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/settings/settings_window_handles.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "QuorTranslate/mac_container.h"
#include "QuorTranslate/wiring/app_commands.h"
#include "tests/firebase/identity_emulator.h"
#include "tests/support/event_loop.h"

#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;

TEST(ContainerSignInRoad, SignUpVerifyReadyAndSignOut) {
  test::IdentityEmulator emulator;
  QString why;
  ASSERT_TRUE(emulator.start(&why)) << why.toStdString();
  emulator.clearAccounts();
  FirebaseApp::resetForTesting();
  FirebaseApp::configure(emulator.options());

  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  {
    QQmlApplicationEngine engine;
    MacContainer container(engine);
    AuthModel* auth = container.auth();
    QCoro::waitFor(container.app()->launch());
    EXPECT_EQ(container.app()->routeName(), QStringLiteral("signedOut"));

    const QString email = QStringLiteral("road@example.com");
    QCoro::waitFor(auth->signUp(QStringLiteral("Road"), email, QStringLiteral("secret1")));
    ASSERT_TRUE(auth->hasVerification()) << auth->errorMessageText().toStdString();
    EXPECT_EQ(container.app()->routeName(), QStringLiteral("signedOut"));
    // The tray holds the start back while the address is unverified.
    EXPECT_FALSE(container.commands()->settingsEnabled());

    const auto code = emulator.oobCode(email, QStringLiteral("VERIFY_EMAIL"));
    ASSERT_TRUE(code);
    ASSERT_TRUE(emulator.applyOobCode(*code));
    QCoro::waitFor(auth->checkVerification());
    EXPECT_TRUE(auth->hasUser());
    EXPECT_FALSE(auth->hasVerification());
    ASSERT_TRUE(
        pumpUntil([&] { return container.app()->routeName() == QStringLiteral("ready"); }, 20s));
    EXPECT_TRUE(container.commands()->settingsEnabled());
    // Ctrl+, and the menus' Settings open the first settings page.
    container.commands()->openSettings();
    EXPECT_EQ(container.navigation()->routeName(), QStringLiteral("general"));
    container.navigation()->reset();

    QCoro::waitFor(auth->signOut());
    ASSERT_TRUE(
        pumpUntil([&] { return container.app()->routeName() == QStringLiteral("signedOut"); }));
    EXPECT_FALSE(auth->hasUser());
    // The interface language chosen on the general page is the next start's.
    container.settingsWindow().actions->applyInterfaceLanguage(QStringLiteral("vi"));
  }
  {
    QQmlApplicationEngine engine;
    MacContainer next(engine);
    EXPECT_EQ(next.localizer().language(), QStringLiteral("vi"));
  }
  FirebaseApp::resetForTesting();
}

}  // namespace
}  // namespace quor
