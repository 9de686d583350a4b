// The signed-out screens by keyboard, read as a screen reader reads them over AT-SPI, on the
// application as it ships its window (tests/app/support/app_road.h): the sign-in screen opens
// with the keyboard on its e-mail field and its subtitle readable; the password field is entered
// through a group that says its label (Qt reports a password edit's name empty); a refused
// sign-in leaves the keyboard on the field it was typed in; and a new account's address check
// opens on "I have verified", not on signing out.

#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace quor {
namespace {

using testing::pressKey;
using testing::pumpUntil;
using testing::ScreenReader;

// The reader's own connection to the accessibility bus, which ScreenReader::attach opened.
QDBusMessage readerCall(const QDBusMessage& message) {
  return QDBusConnection(QStringLiteral("quor-road-a11y")).call(message, QDBus::Block, 5000);
}

QVariant property(const QString& service, const QString& path, const QString& name) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QStringLiteral("org.a11y.atspi.Accessible") << name;
  const QDBusMessage reply = readerCall(get);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
}

// The name a reader says for the node's parent.
QString parentName(const ScreenReader::Node& node) {
  const QVariant parent = property(node.service, node.path, QStringLiteral("Parent"));
  if (!parent.canConvert<QDBusArgument>()) return {};
  const QDBusArgument argument = qvariant_cast<QDBusArgument>(parent);
  QString service;
  QDBusObjectPath path;
  argument.beginStructure();
  argument >> service >> path;
  argument.endStructure();
  return property(service, path.path(), QStringLiteral("Name")).toString();
}

class SignInKeyboardRoad : public testing::ScreenReaderRoadTest {
 protected:
  // The keyboard is on a password edit, which a reader enters through the group that says its
  // label: the edit's own name is empty.
  ::testing::AssertionResult onPassword(const char* label) const {
    std::optional<ScreenReader::Node> now;
    QString said;
    if (pumpUntil(
            [&] {
              now = reader.focused();
              said = now && now->role == QStringLiteral("text") ? parentName(*now) : QString();
              return said == text(label);
            },
            kShown)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the keyboard is on " << (now ? now->describe().toStdString() : "nothing")
           << " in a group that says \"" << said.toStdString() << "\", not on the \""
           << text(label).toStdString() << "\" field, among:\n"
           << reader.describeShowing().toStdString();
  }
};

TEST_F(SignInKeyboardRoad, TheSignedOutScreensKeepTheKeyboardWhereAUserTypes) {
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->startApp({}), QString());
  ASSERT_EQ(reader.attach(road->app().processId()), QString());
  testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                  QStringLiteral("--sync"), road->mainWindow()});

  // At launch: the e-mail field, under a subtitle a reader reaches.
  EXPECT_TRUE(keyboardOn(text("desktop.auth.email")));
  EXPECT_TRUE(shows(text("desktop.auth.signin.subtitle")));
  road->shoot(road->mainWindow(), QStringLiteral("01-sign-in.png"));

  // A wrong password: the error is said, and the keyboard is back on the password field.
  testing::typeText(road->demoEmail());
  pressKey(QStringLiteral("Tab"));
  ASSERT_TRUE(onPassword("desktop.auth.password"));
  testing::typeText(QStringLiteral("not-the-password"));
  pressKey(QStringLiteral("Return"));
  EXPECT_TRUE(shows(text("auth.error.invalidCredentials")));
  EXPECT_TRUE(onPassword("desktop.auth.password"));
  road->shoot(road->mainWindow(), QStringLiteral("02-refused.png"));

  // A new account: the sign-up page opens on its name field, and the address check that follows
  // on its check button.
  ASSERT_TRUE(tabTo(text("desktop.auth.toSignUp")));
  pressKey(QStringLiteral("space"));
  EXPECT_TRUE(keyboardOn(text("desktop.auth.name")));
  testing::typeText(QStringLiteral("Road"));
  pressKey(QStringLiteral("Tab"));
  testing::typeText(QStringLiteral("road-new@example.com"));
  pressKey(QStringLiteral("Tab"));
  ASSERT_TRUE(onPassword("desktop.auth.password"));
  testing::typeText(QStringLiteral("secret12"));
  pressKey(QStringLiteral("Tab"));
  ASSERT_TRUE(onPassword("desktop.auth.confirm"));
  testing::typeText(QStringLiteral("secret12"));
  pressKey(QStringLiteral("Return"));
  EXPECT_TRUE(keyboardOn(text("desktop.verify.check")));
  road->shoot(road->mainWindow(), QStringLiteral("03-verify.png"));
}

}  // namespace
}  // namespace quor
