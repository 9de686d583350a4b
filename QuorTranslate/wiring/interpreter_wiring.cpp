/*
 * Builds the objects of spoken translation and connects them. Control starts in wireInterpreter,
 * where the order matters: the hub gives the probe, the probe gives the feed coordinator, and the
 * driver model, the microphone switch and the interpreter are then built over these. Signals are
 * connected last, when both ends exist. From then on the session and the hub report to the
 * interpreter, while the switch drives the feed coordinator. Several callbacks hold their objects
 * weakly and answer off, unknown or no graph once those are gone.
 */
#include "QuorTranslate/wiring/interpreter_wiring.h"

#include "QuorAudio/speech/apple_speech_synthesizer.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/interpreter/models/microphone_switch_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorFeatures/workspace/models/desktop_sign_out_cleanup.h"
#include "QuorTranslate/interpreter_seams.h"
#include "QuorTranslate/mac_capture_hub.h"
#include "QuorTranslate/wiring/virtual_mic_feed_link.h"
#include "core/async/sleep.h"
#include "core/localization/localizer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

namespace quor {

namespace {

// Gives the sleep the plain function shape the seam takes: the clock is fixed here and the awaited
// result is dropped.
QCoro::Task<void> sleepOnContinuousClock(std::chrono::milliseconds duration) {
  (void)co_await sleep(ContinuousClock::shared(), duration);
}

// The hub's probe, over the session's platform; the one synthesizer also speaks the test.
VirtualMicModel* wireVirtualMic(const AppServices& services, InterpreterWiring& wiring,
                                DesktopSettingsStore& desktop) {
  const QVariant driverVersion = services.info.value(QStringLiteral("QUORVirtualMicVersion"));
  const std::optional<std::int64_t> bundled = InterpreterSeams::bundledDriverVersion(driverVersion);
  // The model below dereferences the parsed version, so it relies on the program ending here when
  // there is none.
  if (!bundled) stopProgram(QStringLiteral("QUORVirtualMicVersion must be a decimal integer"));

  // The seams keep their own copy of the probe but a raw pointer to the synthesizer. Moving the
  // wiring leaves the synthesizer's address unchanged, since it is held by unique_ptr; the wiring
  // must still outlive any test the model plays.
  const VirtualMicProbe probe = wiring.probe;
  SpeechSynthesizing* synthesizer = wiring.synthesizer.get();
  const Localizer* texts = services.localizer;
  VirtualMicModel::Seams seams;
  seams.installedVersion = [probe] { return probe.installedVersion(); };
  seams.openPackage = [](VirtualMicPackage package,
                         std::function<void(VirtualMicPackageOutcome)> finished) {
    // The package kind becomes a flag: install passes true, any other kind passes false.
    return InterpreterSeams::openVirtualMicPackage(package == VirtualMicPackage::install,
                                                   InterpreterSeams::virtualMicPackageFolder(),
                                                   std::move(finished));
  };
  seams.playTest = [synthesizer, probe, texts] {
    return InterpreterSeams::playVirtualMicTest(*synthesizer, probe, texts->language());
  };
  seams.sleep = &sleepOnContinuousClock;
  auto* model = new VirtualMicModel(
      *bundled, services.info.value(QStringLiteral("CFBundleShortVersionString")).toString(),
      desktop, std::move(seams), services.owner);
  // Every change of the device list reaches the model with the version then installed.
  QPointer<VirtualMicModel> watched = model;
  services.tasks->spawn([watched, probe](CancellationToken token) -> QCoro::Task<void> {
    auto changes = probe.changes();
    // The model may be destroyed while this loop is suspended, so the weak pointer is checked
    // after each wake and before the model is used. The loop also ends when next yields no value.
    while (auto version = co_await changes.next(token)) {
      if (!watched) co_return;
      watched->deviceChanged(*version);
    }
  });
  return model;
}

// The hub reports to the interpreter and builds each graph from the saved settings and the
// switch. The passthrough follows the switch; a sign-out stops it before the switch goes off.
void wireCaptureSide(MacCaptureHub& hub, InterpreterWiring& wiring, DesktopSettingsStore& desktop,
                     DesktopSignOutCleanup& cleanup) {
  QPointer<DesktopSettingsStore> settings = &desktop;
  QPointer<MicrophoneSwitchModel> microphone = wiring.microphone;
  hub.interpreter = wiring.interpreter;
  // Read from the settings at each call, so a changed level or switch is seen the next time the
  // hub asks. Without the settings the hub gets a default mode.
  hub.mode = [settings] {
    if (!settings) return MacCaptureMode{};
    const DesktopSettings& d = settings->settings();
    return MacCaptureMode{d.interpreterEnabled, d.interpreterOriginalLevel, d.interpreterReadsMine};
  };
  hub.microphoneOn = [microphone] { return microphone && microphone->isOn(); };
  hub.observeWake();
  // Held weakly so that the callbacks stored in the switch and in the clean-up do not keep the
  // coordinator alive.
  std::weak_ptr<VirtualMicFeedCoordinator> feed = wiring.feed;
  wiring.microphone->setOnChange([feed](bool on) {
    if (auto coordinator = feed.lock())
      coordinator->setMicrophoneOn(on, PassthroughStopReason::user);
  });
  cleanup.turnMicrophoneOff = [feed, microphone] {
    // The coordinator hears of the sign-out first, so the passthrough stops with that reason. Were
    // the switch turned off first, its change handler above could report the stop as the user's.
    if (auto coordinator = feed.lock()) {
      coordinator->setMicrophoneOn(false, PassthroughStopReason::signedOut);
    }
    if (microphone) microphone->turnOff();
  };
}

// The live session's translations and states reach the interpreter; every activation of the
// application does too, as with coming back from the system's settings, and then the driver
// model looks again and notices an install the server has not loaded.
void wireSessionEvents(LiveSessionModel& session, InterpreterModel* interpreter,
                       VirtualMicModel* virtualMic) {
  QObject::connect(&session, &LiveSessionModel::segmentsCommitted, interpreter,
                   [interpreter](const QList<TranscriptSegment>& segments) {
                     interpreter->segmentsCommitted({segments.begin(), segments.end()});
                   });
  QObject::connect(&session, &LiveSessionModel::liveTranslationArrived, interpreter,
                   &InterpreterModel::liveTranslation);
  QObject::connect(&session, &LiveSessionModel::stateChangedTo, interpreter,
                   &InterpreterModel::sessionStateChanged);
  // Without a QGuiApplication there are no activations to follow; the session's connections above
  // are already made and stay.
  if (!qGuiApp) return;
  // The interpreter is also the context object, so Qt drops the connection when it is destroyed
  // and the raw pointer in the lambda is not used after that.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, interpreter,
                   [interpreter](Qt::ApplicationState state) {
                     if (state == Qt::ApplicationActive) interpreter->appBecameActive();
                   });
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, virtualMic,
                   [virtualMic](Qt::ApplicationState state) {
                     if (state == Qt::ApplicationActive) virtualMic->requestAppBecameActive();
                   });
}

}  // namespace

// The special members are defined here because destroying or replacing a unique_ptr needs the
// complete type, and the header only declares SpeechSynthesizing.
InterpreterWiring::InterpreterWiring() = default;
InterpreterWiring::InterpreterWiring(InterpreterWiring&&) noexcept = default;
InterpreterWiring& InterpreterWiring::operator=(InterpreterWiring&&) noexcept = default;
InterpreterWiring::~InterpreterWiring() = default;

InterpreterWiring wireInterpreter(const AppServices& services, LiveSessionModel& session,
                                  DesktopSettingsStore& desktop, DesktopSignOutCleanup& cleanup) {
  InterpreterWiring wiring;
  MacCaptureHub& hub = *services.capture;
  wiring.probe = hub.probe();
  wiring.feed = VirtualMicFeedCoordinator::live(wiring.probe);
  hub.setCoordinator(std::make_shared<VirtualMicFeedLink>(wiring.feed));
  wiring.synthesizer = AppleSpeechSynthesizer::live(48000.0);
  // This call reads the probe and the synthesizer out of the wiring, so both must be set before
  // it; with the synthesizer still empty, the test seam would keep a null pointer.
  wiring.virtualMic = wireVirtualMic(services, wiring, desktop);

  // The hub's graph is the output and the microphone's target, none between sessions.
  QPointer<MacCaptureHub> graphs = &hub;
  // The graph is looked up at each use and not stored, because it changes from session to session.
  // Users of this function must expect null.
  auto currentGraph = [graphs] { return graphs ? graphs->graph() : nullptr; };
  // Both models below are given this bridge by reference. It is on the heap, so its address
  // survives the move when the wiring is returned or reassigned, but the caller must keep the
  // wiring for as long as the models use the bridge.
  wiring.session = std::make_unique<InterpreterSessionBridge>(&session);

  // Capture needs no permission on this platform.
  wiring.microphone = new MicrophoneSwitchModel(
      *wiring.session,
      [currentGraph]() -> std::shared_ptr<MicrophoneToggling> { return currentGraph(); },
      [] { return MicrophonePermission::authorized; }, []() -> QCoro::Task<void> { co_return; },
      services.owner);

  QPointer<MicrophoneSwitchModel> microphone = wiring.microphone;
  QPointer<DesktopSettingsStore> settings = &desktop;
  // The driver model, the bridge and the synthesizer are dereferenced here, so they must exist by
  // now. The switch is passed as a question instead, which answers off once the switch is gone.
  wiring.interpreter = new InterpreterModel(
      *wiring.session, *services.settings, desktop, *wiring.virtualMic,
      [microphone] { return microphone && microphone->isOn(); }, *wiring.synthesizer,
      [currentGraph]() -> std::shared_ptr<InterpreterAudioOutput> { return currentGraph(); },
      [settings] {
        return settings ? settings->settings().lastSystemAudioPermission
                        : SystemAudioPermission::unknown;
      },
      ContinuousClock::shared(), services.owner);

  // The block and the microphone note read the driver's state and the switch.
  QObject::connect(wiring.virtualMic, &VirtualMicModel::stateChanged, wiring.interpreter,
                   &InterpreterModel::controlInputsChanged);
  QObject::connect(wiring.microphone, &MicrophoneSwitchModel::isOnChanged, wiring.interpreter,
                   &InterpreterModel::controlInputsChanged);
  QObject::connect(wiring.virtualMic, &VirtualMicModel::promptChanged, wiring.interpreter,
                   &InterpreterModel::driverPromptChanged);

  // Must follow the creation of the switch and the interpreter: it calls into the first and copies
  // the pointer to the second into the hub, where an earlier call would have left null.
  wireCaptureSide(hub, wiring, desktop, cleanup);
  wireSessionEvents(session, wiring.interpreter, wiring.virtualMic);
  // QML finds the two models under these names. The context does not take ownership of them, so
  // they must outlive the QML that uses them.
  QQmlContext* context = services.engine->rootContext();
  context->setContextProperty(QStringLiteral("interpreter"), wiring.interpreter);
  context->setContextProperty(QStringLiteral("microphone"), wiring.microphone);
  return wiring;
}

}  // namespace quor
