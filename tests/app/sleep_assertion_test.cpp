// Runs on a private session bus (dbus-run-session) with a stub screen saver service of its own.

#include "QuorTranslate/sleep_assertion.h"
#include "tests/support/event_loop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;

// Plays the desktop's screen saver: the class info gives the interface name, and ExportAllSlots in
// SetUp turns the two slots into its D-Bus methods, so their names and signatures are what callers
// on the bus see.
class StubScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  int inhibits = 0;
  QList<uint> released;
  QString lastReason;

 public slots:
  uint Inhibit(const QString&, const QString& reason) {
    ++inhibits;
    lastReason = reason;
    // The first cookie is 41, the second 42, so `released` tells which inhibition was given back.
    return 40 + uint(inhibits);
  }
  void UnInhibit(uint cookie) { released.append(cookie); }
};

class SleepAssertionOnABus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    // A connection of its own, so the assertion's calls cross the bus as they would to another
    // process.
    service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stub"));
    ASSERT_TRUE(service.registerObject(QString::fromLatin1(SleepAssertion::kPath), &stub,
                                       QDBusConnection::ExportAllSlots));
    // Claimed after the object is registered, so whoever finds the name finds the object too.
    ASSERT_TRUE(service.registerService(QString::fromLatin1(SleepAssertion::kService)));
  }
  void TearDown() override {
    service.unregisterService(QString::fromLatin1(SleepAssertion::kService));
    service.unregisterObject(QString::fromLatin1(SleepAssertion::kPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("stub"));
  }
  StubScreenSaver stub;
  // Not connected to anything until SetUp replaces it; QDBusConnection has no default constructor.
  QDBusConnection service{QStringLiteral("none")};
};

TEST_F(SleepAssertionOnABus, OneInhibitWhileLiveAndOneUnInhibitAtTheEnd) {
  SleepAssertion assertion(QDBusConnection::sessionBus());
  assertion.setActive(true);
  assertion.setActive(true);
  ASSERT_TRUE(testing::pumpUntil([&] { return stub.inhibits == 1; }));
  // The condition cannot hold, so this runs the event loop for the full 100 ms: a second Inhibit
  // under way would arrive and be counted.
  testing::pumpUntil([] { return false; }, 100ms);
  EXPECT_EQ(stub.inhibits, 1);
  EXPECT_EQ(stub.lastReason, QStringLiteral("A live session is on screen"));

  assertion.setActive(false);
  assertion.setActive(false);
  ASSERT_TRUE(testing::pumpUntil([&] { return stub.released.size() == 1; }));
  testing::pumpUntil([] { return false; }, 100ms);
  EXPECT_EQ(stub.released, QList<uint>{41});
}

TEST_F(SleepAssertionOnABus, TurnedOffBeforeTheAnswerReleasesTheInhibitionItGets) {
  SleepAssertion assertion(QDBusConnection::sessionBus());
  assertion.setActive(true);
  // The test runs no event loop between the two calls and the stub answers on this thread, so the
  // cookie is not known yet when the assertion is turned off.
  assertion.setActive(false);
  ASSERT_TRUE(testing::pumpUntil([&] { return stub.released.size() == 1; }));
  EXPECT_EQ(stub.inhibits, 1);
  EXPECT_FALSE(assertion.isActive());
}

// At namespace scope because a Qt message handler is a plain function that captures nothing.
QStringList logged;
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  logged.append(message);
}

TEST(SleepAssertionWithoutABus, LogsOnceAndDoesNothingElse) {
  QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                       QStringLiteral("absent"));
  ASSERT_FALSE(none.isConnected());
  logged.clear();
  QtMessageHandler previous = qInstallMessageHandler(&capture);
  {
    SleepAssertion assertion(none);
    assertion.setActive(true);
    assertion.setActive(false);
    assertion.setActive(true);
    testing::drainEvents();
  }
  // Put back after the assertion's scope has closed, so what its destructor logs is counted as
  // well.
  qInstallMessageHandler(previous);
  EXPECT_EQ(logged.filter(QStringLiteral("keep_awake_unavailable")).size(), 1);
}

}  // namespace
}  // namespace quor

#include "sleep_assertion_test.moc"
