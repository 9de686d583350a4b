#pragma once

// Spoken translation as the composition root builds it: the virtual microphone's probe, feed
// coordinator and driver model, the one synthesizer, the microphone switch and the interpreter
// model; then the capture hub's side (its mode, the switch, the feed) and the live session's
// events. The sign-out clean-up is handed over because its microphone step is wired here.

#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorTranslate/wiring/app_services.h"
#include "QuorTranslate/wiring/interpreter_bridges.h"

#include <memory>

namespace quor {

class DesktopSettingsStore;
class DesktopSignOutCleanup;
class InterpreterModel;
class MicrophoneSwitchModel;
class SpeechSynthesizing;
class VirtualMicFeedCoordinator;
class VirtualMicModel;

struct InterpreterWiring {
  InterpreterWiring();
  InterpreterWiring(InterpreterWiring&&) noexcept;
  InterpreterWiring& operator=(InterpreterWiring&&) noexcept;
  ~InterpreterWiring();

  VirtualMicProbe probe;
  std::shared_ptr<VirtualMicFeedCoordinator> feed;
  VirtualMicModel* virtualMic = nullptr;
  std::unique_ptr<SpeechSynthesizing> synthesizer;
  std::unique_ptr<InterpreterSessionBridge> session;
  MicrophoneSwitchModel* microphone = nullptr;
  InterpreterModel* interpreter = nullptr;
};

// Stops the program without a valid packaged driver version.
InterpreterWiring wireInterpreter(const AppServices& services, LiveSessionModel& session,
                                  DesktopSettingsStore& desktop, DesktopSignOutCleanup& cleanup);

}  // namespace quor
