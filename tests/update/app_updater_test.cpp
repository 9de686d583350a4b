/*
 * Drives AppUpdater through a fake UpdateFramework, with no feed or network involved. Each updater
 * takes ownership of its fake, while the test keeps a raw pointer to read what was called and to
 * raise signals and delegate calls by hand. Results come back through the callbacks given to the
 * constructor and, for failures, through the Qt log that capture() collects.
 */
#include "QuorUpdate/app_updater.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quor {
namespace {

QStringList logged;
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  logged.append(message);
}

class FakeFramework final : public UpdateFramework {
 public:
  UpdaterDelegate* delegate = nullptr;
  bool started = false;
  bool canCheck = true;
  int checks = 0;
  void setDelegate(UpdaterDelegate* d) override { delegate = d; }
  void start() override { started = true; }
  bool canCheckForUpdates() const override { return canCheck; }
  void checkForUpdatesByUser() override { ++checks; }
  // The value is stored before the signal goes out, so a slot that asks canCheckForUpdates() sees
  // the same answer.
  void change(bool value) {
    canCheck = value;
    emit canCheckForUpdatesChanged(value);
  }
};

// Domain and code must both match for a result to be left out: 1001 in the framework's domain
// gives no token, while 1001 in "D" gives "D:1001".
TEST(AppUpdater, FailureTokenLeavesOutOnlyTheFrameworksNoUpdate) {
  const QString domain = QString::fromLatin1(UpdateFramework::kErrorDomain);
  EXPECT_EQ(AppUpdater::failureToken({domain, 1001}), std::nullopt);
  EXPECT_EQ(AppUpdater::failureToken({domain, 2}), domain + QStringLiteral(":2"));
  EXPECT_EQ(AppUpdater::failureToken({QStringLiteral("D"), 42}), QStringLiteral("D:42"));
  EXPECT_EQ(AppUpdater::failureToken({QStringLiteral("D"), 1001}), QStringLiteral("D:1001"));
  EXPECT_EQ(AppUpdater::failureToken({QStringLiteral("D"), -7}), QStringLiteral("D:-7"));
}

TEST(AppUpdater, ReportsCanCheckAtCreationThenEveryChange) {
  auto owned = std::make_unique<FakeFramework>();
  FakeFramework* framework = owned.get();
  // Set before the updater exists, because the first report is made during its construction.
  framework->canCheck = false;
  QList<bool> seen;
  AppUpdater updater(std::move(owned), {}, [&](bool v) { seen.append(v); });
  EXPECT_TRUE(framework->started);
  EXPECT_EQ(seen, QList<bool>{false});
  framework->change(true);
  EXPECT_EQ(seen, (QList<bool>{false, true}));
  updater.checkForUpdates();
  EXPECT_EQ(framework->checks, 1);
}

TEST(AppUpdater, HandsOverAReadyUpdateAndLogsFailedCyclesOnly) {
  auto owned = std::make_unique<FakeFramework>();
  FakeFramework* framework = owned.get();
  QString version;
  std::function<void()> install;
  AppUpdater updater(std::move(owned),
                     [&](const QString& v, std::function<void()> action) {
                       version = v;
                       install = std::move(action);
                     },
                     {});
  int installs = 0;
  ASSERT_TRUE(framework->delegate);
  EXPECT_TRUE(
      framework->delegate->willInstallUpdateOnQuit(QStringLiteral("0.2.0"), [&] { ++installs; }));
  EXPECT_EQ(version, QStringLiteral("0.2.0"));
  install();
  // Exactly one, which also shows that the hand-over itself did not run the action.
  EXPECT_EQ(installs, 1);

  const QString domain = QString::fromLatin1(UpdateFramework::kErrorDomain);
  logged.clear();
  // The handler is process-wide, so it is in place only around these three cycles.
  QtMessageHandler previous = qInstallMessageHandler(&capture);
  framework->delegate->didFinishUpdateCycle(true, std::nullopt);
  framework->delegate->didFinishUpdateCycle(false, UpdateError{domain, 1001});
  framework->delegate->didFinishUpdateCycle(true, UpdateError{QStringLiteral("D"), 42});
  qInstallMessageHandler(previous);
  EXPECT_EQ(logged, QStringList{QStringLiteral("update_failed D:42")});
}

}  // namespace
}  // namespace quor
