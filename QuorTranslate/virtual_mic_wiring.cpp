/*
 * Turns the result of opening PipeWire into a probe with shared ownership of the platform, or logs
 * the failure and returns a default-built probe.
 */
#include "QuorTranslate/virtual_mic_wiring.h"

#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "core/log/log.h"

namespace quor {

VirtualMicProbe openVirtualMicProbe() {
  auto opened = openPipeWireAudioPlatform();
  if (!opened) {
    log::error(Log::capture(), "virtual microphone unavailable: no PipeWire server");
    return {};
  }
  return VirtualMicProbe{std::shared_ptr<AudioPlatform>(std::move(*opened)), {}};
}

}  // namespace quor
