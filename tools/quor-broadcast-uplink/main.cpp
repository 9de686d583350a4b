// The capture helper of the broadcast link: what the phone's broadcast extension does, as a
// process of ours. It captures every other process's sound through the PipeWire system tap and
// hands it to a BroadcastUplink, which sends it to the application's broadcast server.
//
//   quor-broadcast-uplink [--socket PATH] [--seconds N]
//
// --socket: the server's socket (default: "broadcast.sock" in the application's private folder
// under $XDG_RUNTIME_DIR). --seconds: end the capture after N seconds, as the user would.
// SIGINT and SIGTERM end it too (with a bye from the user). Exit status 0 when the capture ended
// by the user or the application, 1 when it ended for any other reason, 2 on a usage error.

#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/pcm/broadcast_uplink.h"
#include "QuorAudio/pcm/unix_socket.h"
#include "QuorAudio/pipewire/pipewire_audio_platform.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quor::BroadcastUplink;

std::atomic<bool> gStopRequested{false};

void requestStop(int) { gStopRequested.store(true); }

// The process's resident memory in kilobytes.
std::uint32_t residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      try {
        return static_cast<std::uint32_t>(std::stoul(line.substr(6)));
      } catch (...) {
        return 0;
      }
    }
  }
  return 0;
}

quor::Duration monotonicNow() {
  return std::chrono::duration_cast<quor::Duration>(
      std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  std::optional<QString> socket;
  std::optional<double> seconds;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == u"--socket" && i + 1 < args.size()) {
      socket = args[++i];
    } else if (args[i] == u"--seconds" && i + 1 < args.size()) {
      bool ok = false;
      seconds = args[++i].toDouble(&ok);
      if (!ok || *seconds <= 0) {
        std::fprintf(stderr, "--seconds takes a positive number\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: quor-broadcast-uplink [--socket PATH] [--seconds N]\n");
      return 2;
    }
  }
  if (!socket) socket = quor::BroadcastSocketPath::make();
  if (!socket) {
    std::fprintf(stderr, "no private runtime folder for the broadcast socket\n");
    return 1;
  }

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);

  std::atomic<bool> finished{false};
  std::optional<BroadcastUplink::Finish> finish;
  BroadcastUplink uplink(
      BroadcastUplink::Transport::socket(*socket), monotonicNow,
      [](quor::Duration d) { std::this_thread::sleep_for(d); }, residentKilobytes,
      [&](BroadcastUplink::Finish why) {
        finish = why;
        finished.store(true);
      });

  auto platform = quor::openPipeWireAudioPlatform(
      quor::PipeWirePlatformOptions{.applicationId = "io.quortech.translate.broadcast-uplink"});
  if (!platform) {
    std::fprintf(stderr, "no audio server: %s\n", qPrintable(quor::toString(platform.error())));
    return 1;
  }
  // The tap's real-time callback only copies into the ring; this thread converts and sends.
  quor::SPSCFloatRing ring(48000 * 4);
  std::atomic<int> tapChannels{1};
  quor::SystemTapCallbacks callbacks;
  callbacks.io = [&ring, &tapChannels](const quor::PcmBufferList& list) {
    if (list.buffers.empty() || list.buffers[0].data == nullptr) return;
    const auto& view = list.buffers[0];
    const auto samples = static_cast<std::size_t>(list.frames) * view.channels;
    ring.write({static_cast<const float*>(view.data), samples});
    tapChannels.store(static_cast<int>(view.channels), std::memory_order_relaxed);
  };
  callbacks.tick = [] {};
  auto tap = (*platform)->openSystemTap(quor::SystemTapOptions{}, std::move(callbacks));
  if (!tap) {
    std::fprintf(stderr, "the system tap could not open: %s\n",
                 qPrintable(quor::toString(tap.error())));
    return 1;
  }
  const quor::PcmFormat format = (*tap)->format();

  uplink.start();
  if (auto started = (*tap)->start(); !started) {
    std::fprintf(stderr, "the system tap could not start: %s\n",
                 qPrintable(quor::toString(started.error())));
    uplink.systemFinished();
    return 1;
  }

  const auto deadline = seconds ? std::optional(std::chrono::steady_clock::now() +
                                                std::chrono::duration<double>(*seconds))
                                : std::nullopt;
  std::vector<float> block(48000);
  auto nextTick = std::chrono::steady_clock::now();
  while (!finished.load()) {
    if (gStopRequested.load() || (deadline && std::chrono::steady_clock::now() >= *deadline)) {
      uplink.systemFinished();
      break;
    }
    const auto channels = static_cast<std::uint32_t>(tapChannels.load(std::memory_order_relaxed));
    const auto available =
        std::min<std::int64_t>(ring.count(), static_cast<std::int64_t>(block.size()));
    const auto whole = available - available % channels;
    if (whole > 0) {
      ring.read({block.data(), static_cast<std::size_t>(whole)});
      quor::AudioStreamDescription description;
      description.sampleRate = format.sampleRate;
      description.formatFlags =
          quor::AudioStreamDescription::isFloat | quor::AudioStreamDescription::isPacked;
      description.bytesPerFrame = 4 * channels;
      description.bytesPerPacket = 4 * channels;
      description.framesPerPacket = 1;
      description.channelsPerFrame = channels;
      description.bitsPerChannel = 32;
      uplink.append(block.data(), static_cast<std::size_t>(whole) * sizeof(float), description);
    }
    if (std::chrono::steady_clock::now() >= nextTick) {
      uplink.tick();
      nextTick += 100ms;
    }
    std::this_thread::sleep_for(10ms);
  }
  (*tap)->stop();
  if (finish) {
    std::fprintf(stderr, "broadcast_finish reason=%s message=%s\n",
                 qPrintable(quor::toString(*finish)), qPrintable(quor::messageKey(*finish)));
    return *finish == BroadcastUplink::Finish::stoppedByApp ? 0 : 1;
  }
  return 0;
}
