// The virtual-microphone module on a real, private PipeWire with WirePlumber, loaded from a test
// drop-in whose allowed binary is our tone writer: what a permitted writer plays is recorded by
// pw-record from the source at its level and frequency, by every reader; foreign writers, and
// processes that only look like the permitted one, are not heard; neither node becomes a default
// device; a recorder hears a write in the graph cycle it was written in.

#include "tests/audio/pipewire/pipewire_test_support.h"
#include "tests/plugin/pipewire/click_loop.h"
#include "tests/plugin/pipewire/virtualmic_pipewire_support.h"
#include "tests/support/privileged.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::Child;

[[maybe_unused]] const bool kReexecuted = test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

constexpr char kSource[] = "io.quortech.translate.virtualmic";
constexpr char kSink[] = "io.quortech.translate.virtualmic.sink";
constexpr char kApplication[] = "io.quortech.translate";

const std::vector<std::string> kTone = {kApplication, kSink, "440", "0.5", "1.0"};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class VirtualMicPipeWire : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loadModule(QUOR_VIRTUALMIC_TONE_WRITER); }

  // Restarts the server with the module loaded, letting `allowedBinary` write.
  static void loadModule(const std::string& allowedBinary) {
    namespace fs = std::filesystem;
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) /
                            "pipewire/pipewire.conf.d/60-quor-virtualmic.conf";
    // PipeWire finds modules under its own folder only; name ours relative to it.
    const fs::path module = fs::path(QUOR_VIRTUALMIC_MODULE).replace_extension();
    std::ofstream(config) << "context.modules = [\n  { name = \""
                          << fs::relative(module, QUOR_PIPEWIRE_MODULE_DIR).string()
                          << "\"\n    args = { quor.virtualmic.allowed-binary = \"" << allowedBinary
                          << "\" } }\n]\n";
    ASSERT_TRUE(test::restartPipeWire());
    ASSERT_TRUE(test::waitForNode(kSource, true));
    ASSERT_TRUE(test::waitForNode(kSink, true));
  }

  std::unique_ptr<Child> record(const std::string& name) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    recordings.push_back(path);
    return std::make_unique<Child>(
        std::vector<std::string>{"pw-record", "--target", kSource, path});
  }

  static int writeTone(const std::string& applicationId, double seconds = 1.5) {
    return test::runToEnd(
        {QUOR_VIRTUALMIC_TONE_WRITER, applicationId, kSink, "440", "0.5", std::to_string(seconds)});
  }

  // The newest `count` recorders are linked and running (each has 100 ms in its file), however
  // long a loaded machine took to get them there.
  bool recording(std::size_t count = 1) const {
    return test::waitUntil([&] {
      return std::all_of(
          recordings.end() - std::ptrdiff_t(count), recordings.end(),
          [](const std::string& path) { return test::recordedMoreThan(path, 4800); });
    });
  }

  // The newest `count` recordings hold the tone and the quiet after it.
  bool heardToTheEnd(std::size_t count = 1) const {
    return test::waitUntil([&] {
      return std::all_of(
          recordings.end() - std::ptrdiff_t(count), recordings.end(),
          [](const std::string& path) { return test::toneEndedIn(test::readWavLeft(path)); });
    });
  }

  // While the impostor's command runs, and a moment after, the source carries only silence.
  void expectNotHeard(const std::vector<std::string>& impostor) {
    auto recorder = record(std::string("impostor-") + std::to_string(recordings.size()) + ".wav");
    ASSERT_TRUE(recording());
    EXPECT_EQ(test::runToEnd(impostor), 0);
    // Another 100 ms reached the recorder after the writer ended.
    const std::size_t after = test::readWavLeft(recordings.back()).size();
    ASSERT_TRUE(
        test::waitUntil([&] { return test::recordedMoreThan(recordings.back(), after + 4800); }));
    recorder.reset();
    const auto samples = test::readWavLeft(recordings.back());
    EXPECT_GT(samples.size(), 48000U);
    EXPECT_LT(test::measureTone(samples).peak, 1e-3);
  }

  // The permitted program is still heard, at its level.
  void expectPermittedHeard() {
    {
      auto recorder = record("permitted.wav");
      ASSERT_TRUE(recording());
      ASSERT_EQ(writeTone(kApplication, 1.0), 0);
      ASSERT_TRUE(heardToTheEnd());
    }
    EXPECT_NEAR(test::measureTone(test::readWavLeft(recordings.back())).rms, 0.5 / std::sqrt(2.0),
                0.02);
  }

  QTemporaryDir dir;
  std::vector<std::string> recordings;
};

TEST_F(VirtualMicPipeWire, PermittedWriterIsRecordedAtItsLevelAndFrequencyByEveryReader) {
  {
    auto first = record("first.wav");
    auto second = record("second.wav");
    ASSERT_TRUE(recording(2));
    ASSERT_EQ(writeTone(kApplication), 0);
    ASSERT_TRUE(heardToTheEnd(2));
  }
  for (const auto& path : recordings) {
    const auto m = test::measureTone(test::readWavLeft(path));
    EXPECT_GT(m.loudFrames, 48000U) << path;
    EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), 0.02) << path;
    EXPECT_NEAR(m.frequency, 440, 5) << path;
    EXPECT_LE(m.peak, 0.52) << path;
  }
}

TEST_F(VirtualMicPipeWire, ForeignWritersAreNotHeard) {
  const QString tone = test::writeToneWav(dir, "tone.wav", 440, 0.5, 1.5);
  {
    auto recorder = record("foreign.wav");
    ASSERT_TRUE(recording());
    // Another program, and our own binary under an application id the plug-in does not accept.
    // Its stream is never let in, so it does not finish: the limit ends it.
    test::runToEnd({"pw-play", "--target", kSink, tone.toStdString()}, 4s);
    writeTone("io.quortech.translate.other", 1.0);
#ifndef QUOR_VIRTUALMIC_DEVELOPMENT
    writeTone("io.quortech.translate.dev", 1.0);  // only a development build accepts it
#endif
    // Another 100 ms reached the recorder after the last writer ended.
    const std::size_t after = test::readWavLeft(recordings.back()).size();
    ASSERT_TRUE(
        test::waitUntil([&] { return test::recordedMoreThan(recordings.back(), after + 4800); }));
  }
  const auto samples = test::readWavLeft(recordings.front());
  EXPECT_GT(samples.size(), 48000U);
  EXPECT_LT(test::measureTone(samples).peak, 1e-3);
  // The permitted writer is still heard afterwards.
  {
    auto recorder = record("after.wav");
    ASSERT_TRUE(recording());
    ASSERT_EQ(writeTone(kApplication, 1.0), 0);
    ASSERT_TRUE(heardToTheEnd());
  }
  EXPECT_NEAR(test::measureTone(test::readWavLeft(recordings.back())).rms, 0.5 / std::sqrt(2.0),
              0.02);
}

// Processes that are not the permitted program, though what the server sees of them names it:
// none is heard, and the permitted program still is afterwards.
TEST_F(VirtualMicPipeWire, ImpostorsOfThePermittedProgramAreNotHeard) {
  namespace fs = std::filesystem;
  const std::string allowed = QUOR_VIRTUALMIC_TONE_WRITER;
  // Another file with the same contents: only what it is, not what it holds, tells it apart.
  const std::string copy = dir.filePath("impostor").toStdString();
  fs::copy_file(allowed, copy);
  fs::permissions(copy, fs::perms::owner_all);
  struct Impostor {
    const char* what;
    std::vector<std::string> command;
  };
  // As an unprivileged user would; where user namespaces are not allowed, as root does.
  const char* namespaces = test::runToEnd({"unshare", "-rm", "true"}) == 0 ? "-rm" : "-m";
  const Impostor impostors[] = {
      {"its own program bind-mounted over the permitted path in a mount namespace of its own",
       with({"unshare", namespaces, "sh", "-c", R"(mount --bind "$0" "$1" && exec "$@")", copy,
             allowed},
            kTone)},
      // Root enters a mount namespace alone; another user only with a user namespace.
      {"the permitted program in a mount namespace of its own",
       with({"unshare", ::geteuid() == 0 ? "-m" : namespaces, allowed}, kTone)},
      // The connection's process becomes the permitted program (playing silence elsewhere) while
      // the child it forked writes on the connection.
      {"a process that connects, then execs the permitted program and leaves the connection to "
       "its child",
       with(with({QUOR_VIRTUALMIC_FORKED_WRITER, "after"}, kTone),
            {allowed, "io.quortech.translate.idle", "quor-test-speakers", "440", "0", "4"})},
      // The same, with the connection left unused for a second before the exec: nothing the
      // server hears on it comes from anything but the permitted program.
      {"a process that connects, stays silent for a second, then execs the permitted program "
       "and leaves the connection to its child",
       with(with({QUOR_VIRTUALMIC_FORKED_WRITER, "silent"}, kTone),
            {allowed, "io.quortech.translate.idle", "quor-test-speakers", "440", "0", "4"})},
  };
  for (const auto& impostor : impostors) {
    SCOPED_TRACE(impostor.what);
    expectNotHeard(impostor.command);
  }
  expectPermittedHeard();
}

// The permitted program run by another user, who can reach the server's socket, is not heard.
TEST_F(VirtualMicPipeWire, ThePermittedProgramRunByAnotherUserIsNotHeard) {
  QUOR_SKIP_UNLESS_ROOT();
  namespace fs = std::filesystem;
  const fs::path runtime = std::getenv("XDG_RUNTIME_DIR");
  const fs::path socket = runtime / "pipewire-0";
  const auto reachable = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(runtime, reachable);
  fs::permissions(runtime.parent_path(), reachable);
  fs::permissions(socket, fs::perms::all);
  struct Restore {
    fs::path runtime, socket;
    ~Restore() {
      fs::permissions(socket, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
      fs::permissions(runtime, fs::perms::owner_all);
      fs::permissions(runtime.parent_path(), fs::perms::owner_all);
    }
  } restore{runtime, socket};
  expectNotHeard(with(
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", QUOR_VIRTUALMIC_TONE_WRITER},
      kTone));
  expectPermittedHeard();
}

// A process of our user whose exe link is the permitted program's very file, set from a user
// namespace of its own (the same mount namespace, root and user ids), is not heard; the permitted
// program is, before and after it. Run as root, the writer still enters a namespace of its own,
// as an unprivileged user must.
TEST_F(VirtualMicPipeWire, ProcessThatSetItsExeLinkToThePermittedProgramIsNotHeard) {
  const std::string allowed = QUOR_VIRTUALMIC_TONE_WRITER;
  const std::string probe = test::commandOutput(
      std::string("'") + QUOR_VIRTUALMIC_RELABELLED_WRITER + "' '" + allowed + "' 2>&1");
  if (probe.starts_with("skip: ")) GTEST_SKIP() << "the kernel refuses the relabelling: " << probe;
  // The writer checked from outside that its child's exe link is the permitted program's.
  ASSERT_EQ(probe, "relabelled\n");

  auto permittedIsHeard = [this](const std::string& name) {
    {
      auto recorder = record(name);
      ASSERT_TRUE(recording());
      ASSERT_EQ(writeTone(kApplication, 1.0), 0);
      ASSERT_TRUE(heardToTheEnd());
    }
    EXPECT_NEAR(test::measureTone(test::readWavLeft(recordings.back())).rms, 0.5 / std::sqrt(2.0),
                0.02);
  };
  ASSERT_NO_FATAL_FAILURE(permittedIsHeard("before.wav"));
  {
    auto recorder = record("relabelled.wav");
    ASSERT_TRUE(recording());
    std::string command;
    for (const std::string& arg :
         with(with({QUOR_VIRTUALMIC_RELABELLED_WRITER, allowed}, kTone), {"quor-test-speakers"}))
      command += "'" + arg + "' ";
    // Its connection plays (a stream of it into the speakers ran): the silence below is the
    // module's refusal, not a writer that never played.
    ASSERT_EQ(test::commandOutput(command + "2>&1"), "relabelled, streaming\n");
    // Another 100 ms reached the recorder after the writer ended.
    const std::size_t after = test::readWavLeft(recordings.back()).size();
    ASSERT_TRUE(
        test::waitUntil([&] { return test::recordedMoreThan(recordings.back(), after + 4800); }));
  }
  const auto samples = test::readWavLeft(recordings.back());
  EXPECT_GT(samples.size(), 48000U);
  EXPECT_LT(test::measureTone(samples).peak, 1e-3);
  ASSERT_NO_FATAL_FAILURE(permittedIsHeard("after.wav"));
}

TEST_F(VirtualMicPipeWire, PublishesTheContractAndIsNeverADefaultDevice) {
  const std::string nodes = test::commandOutput("pw-dump");
  for (const char* property :
       {R"("quor.virtualmic.uid": "io.quortech.translate.virtualmic")",
        R"("quor.virtualmic.model-uid": "io.quortech.translate.virtualmic.1")",
        R"("node.description": "QuorTranslate Virtual Mic")", R"("media.class": "Audio/Source")"}) {
    EXPECT_NE(nodes.find(property), std::string::npos) << property;
  }
  const std::string defaults = test::commandOutput("pw-metadata -n default 0");
  EXPECT_NE(defaults.find("default.audio.sink"), std::string::npos);
  EXPECT_EQ(defaults.find("io.quortech.translate.virtualmic"), std::string::npos) << defaults;
}

// The permitted program is one that forks, keeps its connection in the child and execs another
// program: what the child wrote before the exec is heard, what it writes on a new link after it
// is not, for the connection's process is identified again at each link.
class VirtualMicPipeWireForkingProgram : public VirtualMicPipeWire {
 protected:
  static void SetUpTestSuite() { loadModule(QUOR_VIRTUALMIC_FORKED_WRITER); }
};

TEST_F(VirtualMicPipeWireForkingProgram, WriterIsIdentifiedAgainAtEachLink) {
  {
    auto recorder = record("relinked.wav");
    ASSERT_TRUE(recording());
    ASSERT_EQ(test::runToEnd(with({QUOR_VIRTUALMIC_FORKED_WRITER, "before-and-after"},
                                  with(kTone, {"/bin/sleep", "4"}))),
              0);
    ASSERT_TRUE(heardToTheEnd());
  }
  const auto m = test::measureTone(test::readWavLeft(recordings.back()));
  EXPECT_GT(m.loudFrames, 40000U);
  EXPECT_LT(m.loudFrames, 60000U);  // one second, not two
}

// This test program writes itself: a click it plays into the output side in one graph cycle is
// in the recorder's block of that same cycle, where it was written, at a small and a large
// quantum.
class VirtualMicPipeWireSameCycle : public VirtualMicPipeWire {
 protected:
  static void SetUpTestSuite() { loadModule(std::filesystem::read_symlink("/proc/self/exe")); }
};

TEST_F(VirtualMicPipeWireSameCycle, ClickIsHeardInTheCycleItWasWrittenIn) {
  for (const std::uint32_t quantum : {256U, 1024U}) {
    SCOPED_TRACE(quantum);
    test::ClickLoop loop(kSink, kSource, quantum, kApplication);
    ASSERT_TRUE(loop.ready(30s));
    for (int i = 0; i < 5; ++i) {
      // A cycle that a loaded machine runs late may lose a click on the way; it is played again.
      std::optional<test::ClickLoop::Click> click;
      for (int attempt = 0; attempt < 5 && !click; ++attempt) click = loop.click(2s);
      ASSERT_TRUE(click) << loop.describe();
      EXPECT_EQ(click->quantum, quantum);
      EXPECT_EQ(click->heardCycle, click->sentCycle);
      EXPECT_EQ(click->offset, 0U);
    }
  }
}

}  // namespace
}  // namespace quor
