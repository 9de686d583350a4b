// The container against the identity service's emulator: with the service configured, sign-up
// through the sign-in model waits for the address, verification lets the user in, the route
// becomes ready, and signing out brings the sign-in screen's route back. The first screen drawn
// on the ready workspace leaves its fonts for the next start.

#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/settings/settings_window_handles.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "QuorTranslate/mac_container.h"
#include "QuorTranslate/wiring/app_commands.h"
#include "tests/firebase/identity_emulator.h"
#include "tests/support/event_loop.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;

// The emulator with no accounts, and a HOME of the test's own.
class ContainerSignInRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(emulator.start(&why)) << why.toStdString();
    emulator.clearAccounts();
    FirebaseApp::resetForTesting();
    FirebaseApp::configure(emulator.options());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  }
  void TearDown() override { FirebaseApp::resetForTesting(); }

  // Signs `email` up and verifies it; the code comes from the emulator.
  void signUpVerified(AuthModel& auth, const QString& email) {
    QCoro::waitFor(auth.signUp(QStringLiteral("Road"), email, QStringLiteral("secret1")));
    ASSERT_TRUE(auth.hasVerification()) << auth.errorMessageText().toStdString();
    const auto code = emulator.oobCode(email, QStringLiteral("VERIFY_EMAIL"));
    ASSERT_TRUE(code);
    ASSERT_TRUE(emulator.applyOobCode(*code));
    QCoro::waitFor(auth.checkVerification());
  }

  test::IdentityEmulator emulator;
  QTemporaryDir home;
};

TEST_F(ContainerSignInRoad, SignUpVerifyReadyAndSignOut) {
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
  QQmlApplicationEngine engine;
  MacContainer next(engine);
  EXPECT_EQ(next.localizer().language(), QStringLiteral("vi"));
}

TEST_F(ContainerSignInRoad, TheFirstScreenOnTheWorkspaceLeavesItsFontsForTheNextStart) {
  QQmlApplicationEngine engine;
  MacContainer container(engine);
  QCoro::waitFor(container.app()->launch());
  ASSERT_NO_FATAL_FAILURE(signUpVerified(*container.auth(), QStringLiteral("fonts@example.com")));
  ASSERT_TRUE(
      pumpUntil([&] { return container.app()->routeName() == QStringLiteral("ready"); }, 20s));

  QQmlComponent screen(&engine);
  screen.setData(R"(
    import QtQuick
    Window {
      width: 200; height: 100
      Text { text: "Ready"; font.family: "Inter"; font.pixelSize: 17; font.weight: Font.Bold }
    })",
                 QUrl(QStringLiteral("qrc:/first-screen.qml")));
  std::unique_ptr<QObject> window(screen.create());
  ASSERT_NE(qobject_cast<QQuickWindow*>(window.get()), nullptr)
      << screen.errorString().toStdString();
  container.setMainWindow(qobject_cast<QQuickWindow*>(window.get()));
  container.openMainWindow();
  QFile fonts(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
              QStringLiteral("/workspace-fonts"));
  ASSERT_TRUE(pumpUntil([&] { return fonts.exists(); }, 10s));
  ASSERT_TRUE(fonts.open(QIODevice::ReadOnly));
  EXPECT_EQ(fonts.readAll(), QByteArray("Inter\t17\t700\t0\n"));
}

}  // namespace
}  // namespace quor
