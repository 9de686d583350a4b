#include "QuorTranslate/session_capture.h"

#include "QuorAudio/capture/mac_capture_graph.h"
#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "core/log/log.h"

namespace quor {

std::shared_ptr<AudioSource> makeSessionCapture(AudioSourceKind) {
  static std::shared_ptr<AudioPlatform> platform = [] {
    auto opened = openPipeWireAudioPlatform();
    return opened ? std::shared_ptr<AudioPlatform>(std::move(*opened)) : nullptr;
  }();
  if (!platform) {
    log::error(Log::capture(), "capture unavailable: no PipeWire server");
    return nullptr;
  }
  return MacCaptureGraph::create(MacCaptureMode{}, false, VirtualMicProbe{platform, {}},
                                 [](VirtualMicClaim) { return false; });
}

}  // namespace quor
