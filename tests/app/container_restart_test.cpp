// "Restart now" (after an interface language change) starts the new instance with the arguments
// this one was started with, then ends this one. The test runs with an argument of the
// application's own (see tests/app/CMakeLists.txt).

#include "QuorTranslate/mac_container.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(ContainerRestart, StartsTheNewInstanceWithThisOnesArgumentsAndEndsThisOne) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  const QStringList given = QCoreApplication::arguments().mid(1);
  ASSERT_EQ(given, (QStringList{QStringLiteral("--export-transcript"),
                                QStringLiteral("/nonexistent/transcript.txt")}));

  QQmlApplicationEngine engine;
  MacContainer container(engine);
  QString program;
  QStringList arguments;
  int ended = 0;
  container.relaunch = [&](const QString& p, const QStringList& a) {
    program = p;
    arguments = a;
    return true;
  };
  container.terminate = [&] { ++ended; };
  container.restart();
  EXPECT_EQ(program, QCoreApplication::applicationFilePath());
  EXPECT_EQ(arguments, given);
  EXPECT_EQ(ended, 1);
}

// A new instance that cannot start leaves this one running.
TEST(ContainerRestart, KeepsRunningWhenTheNewInstanceCannotStart) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  QQmlApplicationEngine engine;
  MacContainer container(engine);
  int ended = 0;
  container.relaunch = [](const QString&, const QStringList&) { return false; };
  container.terminate = [&] { ++ended; };
  container.restart();
  EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace quor
