// The install and remove scripts as a user runs them: installed read-only into a scratch prefix
// with cmake --install, run against the scratch home of a private PipeWire; after a restart the
// server publishes the virtual microphone, and after removal and a restart it is gone.

#include "tests/audio/pipewire/pipewire_test_support.h"
#include "tests/plugin/pipewire/virtualmic_pipewire_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const bool kReexecuted = test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

constexpr char kSource[] = "io.quortech.translate.virtualmic";

fs::path Find(const fs::path& root, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() == name) return entry.path();
  }
  return {};
}

TEST(VirtualMicInstall, InstallLoadsTheModuleAfterARestartAndRemoveTakesItOut) {
  QTemporaryDir dir;
  const fs::path prefix = dir.filePath("prefix").toStdString();
  ASSERT_EQ(test::runToEnd({QUOR_CMAKE_COMMAND, "--install", QUOR_BUILD_DIR, "--prefix",
                            prefix.string(), "--component", "QuorVirtualMic"}),
            0);
  const fs::path install = Find(prefix, "QuorVirtualMic-Install");
  const fs::path remove = Find(prefix, "QuorVirtualMic-Uninstall");
  ASSERT_FALSE(install.empty());
  ASSERT_FALSE(remove.empty());
  for (const auto& shipped : fs::directory_iterator(install.parent_path())) {
    struct stat st {};
    ASSERT_EQ(stat(shipped.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0U) << shipped.path() << " is writable";
  }
  ASSERT_FALSE(test::waitForNode(kSource, true, std::chrono::milliseconds(0)));

  // The private PipeWire runs as no user service: each script says the restart is left to the
  // user, by its exit status.
  constexpr int kNeedsRestart = 3;
  ASSERT_EQ(test::runToEnd({install.string()}), kNeedsRestart);
  const fs::path config = std::getenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(fs::exists(config / "pipewire/pipewire.conf.d/60-quor-virtualmic.conf"));
  ASSERT_TRUE(test::restartPipeWire());
  EXPECT_TRUE(test::waitForNode(kSource, true));

  ASSERT_EQ(test::runToEnd({remove.string()}), kNeedsRestart);
  EXPECT_FALSE(fs::exists(config / "pipewire/pipewire.conf.d/60-quor-virtualmic.conf"));
  ASSERT_TRUE(test::restartPipeWire());
  EXPECT_TRUE(test::waitForNode(kSource, false));
  // A drop-in left behind without its module does not keep the server from starting.
  ASSERT_EQ(test::runToEnd({install.string()}), kNeedsRestart);
  fs::remove(Find(std::getenv("XDG_DATA_HOME"), "libpipewire-module-quor-virtualmic.so"));
  EXPECT_TRUE(test::restartPipeWire());
  EXPECT_TRUE(test::waitForNode(kSource, false));
}

}  // namespace
}  // namespace quor
