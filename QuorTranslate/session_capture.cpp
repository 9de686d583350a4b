#include "QuorTranslate/session_capture.h"

#include "QuorAudio/capture/mac_capture_graph.h"
#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "core/log/log.h"

#include <QCoreApplication>

namespace quor {

namespace {

std::shared_ptr<AudioPlatform>& sharedPlatform() {
  static std::shared_ptr<AudioPlatform> platform;
  return platform;
}

// The platform's threads are stopped while the application object still exists: among the
// static destructors after it, the platform waits for a queue that no longer runs, and the
// process never ends.
void releasePlatform() { sharedPlatform().reset(); }

}  // namespace

std::shared_ptr<AudioSource> makeSessionCapture(AudioSourceKind) {
  static const bool opened = [] {
    auto platform = openPipeWireAudioPlatform();
    if (platform) sharedPlatform() = std::shared_ptr<AudioPlatform>(std::move(*platform));
    qAddPostRoutine(&releasePlatform);
    return true;
  }();
  (void)opened;
  const std::shared_ptr<AudioPlatform>& platform = sharedPlatform();
  if (!platform) {
    log::error(Log::capture(), "capture unavailable: no PipeWire server");
    return nullptr;
  }
  return MacCaptureGraph::create(MacCaptureMode{}, false, VirtualMicProbe{platform, {}},
                                 [](VirtualMicClaim) { return false; });
}

}  // namespace quor
