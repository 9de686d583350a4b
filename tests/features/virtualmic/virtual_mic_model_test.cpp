// The driver model: its states from the installed version, the once-per-build prompt, the
// install and remove packages, the restart an install may need, and the test phrase.

#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/async/sleep.h"
#include "core/defaults/user_defaults.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using State = VirtualMicState;
using Prompt = VirtualMicPrompt;

QStringList lines;
void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
  if (QByteArray(context.category) == "io.quortech.translate.interpreter") lines << message;
}

QCoro::Task<void> sleepOn(Clock* clock, std::chrono::milliseconds duration) {
  (void)co_await sleep(*clock, duration);
}

struct Rig {
  InMemoryDefaults defaults;
  SettingsStore settings{defaults, "settings.v2", "linux", {"en"}};
  DesktopSettingsStore desktop{defaults, "desktop.v1", settings.settings()};
  ManualClock clock;
  std::optional<std::int64_t> installed;
  bool packageOpens = true;
  std::vector<VirtualMicPackage> opened;
  // The end of the last package started.
  std::function<void(VirtualMicPackageOutcome)> finish;
  int tests = 0;
  std::unique_ptr<VirtualMicModel> model;

  explicit Rig(std::optional<std::int64_t> version, std::int64_t bundled = 3) : installed(version) {
    VirtualMicModel::Seams seams;
    seams.installedVersion = [this] { return installed; };
    seams.openPackage = [this](VirtualMicPackage package,
                               std::function<void(VirtualMicPackageOutcome)> finished) {
      opened.push_back(package);
      finish = std::move(finished);
      return packageOpens;
    };
    Clock* c = &clock;
    seams.playTest = [this, c] {
      ++tests;
      return sleepOn(c, 1s);
    };
    seams.sleep = [c](std::chrono::milliseconds d) { return sleepOn(c, d); };
    model = std::make_unique<VirtualMicModel>(bundled, "2.4.0", desktop, std::move(seams));
  }
  void activate() {
    model->requestAppBecameActive();
    testing::drainEvents();
    clock.advance(10s);
    testing::drainEvents();
  }
};

class VirtualMicModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lines.clear();
    previous_ = qInstallMessageHandler(capture);
  }
  void TearDown() override { qInstallMessageHandler(previous_); }
  QtMessageHandler previous_ = nullptr;
};

TEST_F(VirtualMicModelTest, StateFollowsTheInstalledVersion) {
  struct Case {
    std::optional<std::int64_t> version;
    State state;
    QString name;
    std::optional<Prompt> prompt;
  };
  const Case cases[] = {
      {std::nullopt, {State::NotInstalled{}}, "notInstalled", Prompt{Prompt::Install{}}},
      {3, {State::Installed{3}}, "installed", std::nullopt},
      {2, {State::Outdated{2, 3}}, "outdated", Prompt{Prompt::Update{2, 3}}},
      {4, {State::Outdated{4, 3}}, "outdated", Prompt{Prompt::Update{4, 3}}},
  };
  for (const auto& c : cases) {
    Rig rig(c.version);
    EXPECT_EQ(rig.model->driverState(), c.state);
    EXPECT_EQ(rig.model->stateName(), c.name);
    EXPECT_EQ(rig.model->isReady(), c.name == "installed");
    rig.model->appLaunched();
    EXPECT_EQ(rig.model->prompt(), c.prompt) << c.name.toStdString();
  }
  EXPECT_TRUE(lines.isEmpty()) << "the constructor and an unchanged launch log nothing";
}

TEST_F(VirtualMicModelTest, DismissingRemembersTheBuildsVersion) {
  Rig rig(std::nullopt);
  rig.model->appLaunched();
  ASSERT_TRUE(rig.model->prompt());
  rig.model->dismissPrompt();
  EXPECT_FALSE(rig.model->prompt());
  EXPECT_EQ(rig.desktop.settings().virtualMicPromptedVersion, 3);
  // The same build launched again does not prompt; the interpreter's request still does.
  rig.model->appLaunched();
  EXPECT_FALSE(rig.model->prompt());
  rig.model->requestPrompt();
  EXPECT_EQ(rig.model->prompt(), Prompt{Prompt::Install{}});
  // Confirming opens the installer and dismisses as well.
  rig.model->confirmPrompt();
  EXPECT_FALSE(rig.model->prompt());
  EXPECT_TRUE(rig.model->installPending());
  EXPECT_EQ(rig.opened, std::vector<VirtualMicPackage>{VirtualMicPackage::install});
  // Another build prompts again.
  VirtualMicModel other(4, "2.5.0", rig.desktop, {});
  other.appLaunched();
  EXPECT_EQ(other.prompt(), Prompt{Prompt::Install{}});
}

TEST_F(VirtualMicModelTest, InstallIsPendingUntilTheBundledVersionIsReported) {
  Rig rig(std::nullopt);
  rig.packageOpens = false;
  rig.model->install();
  EXPECT_FALSE(rig.model->installPending());
  rig.packageOpens = true;
  rig.model->install();
  EXPECT_TRUE(rig.model->installPending());
  rig.model->deviceChanged(2);
  EXPECT_TRUE(rig.model->installPending());
  rig.model->deviceChanged(3);
  EXPECT_FALSE(rig.model->installPending());
  EXPECT_EQ(lines, (QStringList{"virtual_mic_state outdated", "virtual_mic_state installed"}));
  // Remove only opens the package; the state follows the device.
  rig.model->uninstall();
  EXPECT_EQ(rig.opened.back(), VirtualMicPackage::uninstall);
  EXPECT_EQ(rig.model->stateName(), "installed");
}

// A package that could not be started is reported to the views, each change once, until one
// starts or the driver changes.
TEST_F(VirtualMicModelTest, APackageThatCouldNotStartIsReported) {
  Rig rig(std::nullopt);
  int changes = 0;
  QObject::connect(rig.model.get(), &VirtualMicModel::failedPackageChanged, [&] { ++changes; });
  rig.packageOpens = false;
  rig.model->confirmPrompt();
  EXPECT_EQ(rig.model->failedPackage(), "install");
  EXPECT_FALSE(rig.model->installPending());
  rig.model->install();
  EXPECT_EQ(changes, 1) << "the same failure again is no change";
  rig.model->uninstall();
  EXPECT_EQ(rig.model->failedPackage(), "uninstall");
  rig.packageOpens = true;
  rig.model->install();
  EXPECT_EQ(rig.model->failedPackage(), "");
  EXPECT_EQ(changes, 3);
  rig.packageOpens = false;
  rig.model->install();
  rig.model->deviceChanged(3);
  EXPECT_EQ(rig.model->failedPackage(), "") << "the driver arrived by other means";
  EXPECT_EQ(changes, 5);
}

// How a started package ended is known at once: a change left for the user to finish by
// restarting the audio server, or a failure; a change the server took shows as the device does.
TEST_F(VirtualMicModelTest, APackagesEndIsToldAtOnce) {
  {
    Rig rig(std::nullopt);
    rig.model->install();
    ASSERT_TRUE(rig.finish);
    rig.finish(VirtualMicPackageOutcome::needsRestart);
    EXPECT_EQ(rig.model->stateName(), "needsRestart") << "no activation and no wait needed";
    EXPECT_EQ(rig.model->restartPending(), "install");
    EXPECT_TRUE(rig.model->installPending());
    rig.model->deviceChanged(3);
    EXPECT_EQ(rig.model->stateName(), "installed");
    EXPECT_EQ(rig.model->restartPending(), "");
  }
  {
    Rig rig(3);
    rig.model->uninstall();
    rig.finish(VirtualMicPackageOutcome::needsRestart);
    // The device stays until the server restarts; the card says what is left to do.
    EXPECT_EQ(rig.model->stateName(), "installed");
    EXPECT_EQ(rig.model->restartPending(), "uninstall");
    rig.model->deviceChanged(std::nullopt);
    EXPECT_EQ(rig.model->stateName(), "notInstalled");
    EXPECT_EQ(rig.model->restartPending(), "");
  }
  {
    Rig rig(std::nullopt);
    rig.model->install();
    rig.finish(VirtualMicPackageOutcome::failed);
    EXPECT_EQ(rig.model->failedPackage(), "install");
    EXPECT_FALSE(rig.model->installPending());
    EXPECT_EQ(rig.model->stateName(), "notInstalled");
    rig.model->install();
    rig.finish(VirtualMicPackageOutcome::applied);
    EXPECT_EQ(rig.model->failedPackage(), "");
    EXPECT_EQ(rig.model->restartPending(), "");
    EXPECT_TRUE(rig.model->installPending());
    EXPECT_EQ(rig.model->stateName(), "notInstalled") << "until the device is seen";
  }
}

TEST_F(VirtualMicModelTest, AnInstallTheServerHasNotLoadedNeedsARestart) {
  Rig rig(std::nullopt);
  rig.model->install();
  rig.activate();
  EXPECT_EQ(rig.model->driverState(), State{State::NeedsRestart{}});
  EXPECT_EQ(lines, QStringList{"virtual_mic_state needsRestart"});
  // A missing device keeps it; the bundled version clears it with the pending install.
  rig.model->deviceChanged(std::nullopt);
  rig.activate();
  EXPECT_EQ(rig.model->stateName(), "needsRestart");
  rig.model->deviceChanged(3);
  EXPECT_EQ(rig.model->driverState(), State{State::Installed{3}});
  EXPECT_FALSE(rig.model->installPending());
  // Without a pending install, or when the driver appears during the wait, no restart is due.
  Rig idle(std::nullopt);
  idle.activate();
  EXPECT_EQ(idle.model->stateName(), "notInstalled");
  Rig arriving(std::nullopt);
  arriving.model->install();
  arriving.model->requestAppBecameActive();
  testing::drainEvents();
  arriving.installed = 2;
  arriving.clock.advance(10s);
  testing::drainEvents();
  EXPECT_EQ(arriving.model->driverState(), (State{State::Outdated{2, 3}}));
}

TEST_F(VirtualMicModelTest, TestPlaybackDoesNotOverlapItself) {
  Rig rig(3);
  rig.model->requestTestPlayback();
  testing::drainEvents();
  EXPECT_TRUE(rig.model->isTestPlaying());
  rig.model->requestTestPlayback();
  testing::drainEvents();
  EXPECT_EQ(rig.tests, 1);
  rig.clock.advance(1s);
  EXPECT_TRUE(testing::pumpUntil([&] { return !rig.model->isTestPlaying(); }));
  rig.model->requestTestPlayback();
  testing::drainEvents();
  EXPECT_EQ(rig.tests, 2);
}

}  // namespace
}  // namespace quor
