/*
 * Defines how the dependency records are filled. The constructors take their arguments by value
 * and move them into the members, storing null pointers and empty functions as given, so whoever
 * uses a member has to allow for them.
 */
#include "QuorFeatures/dependencies/dependencies.h"

namespace quor {

CameraAccess CameraAccess::unavailable() {
  // Both functions are set, so callers can invoke them without a test; the request completes with
  // false and prompts nobody.
  return CameraAccess{[] { return false; }, []() -> QCoro::Task<bool> { co_return false; }};
}

// The public hooks start empty. Set them before passing the object to Dependencies, which gives
// out only a const reference to it.
PlatformCapabilities::PlatformCapabilities(QString platform, SubtitleSurface subtitleSurface,
                                           std::function<bool()> isSystemAudioAvailable,
                                           std::function<void(bool)> setKeepAwake)
    : platform_(std::move(platform)),
      subtitleSurface_(subtitleSurface),
      isSystemAudioAvailable_(std::move(isSystemAudioAvailable)),
      setKeepAwake_(std::move(setKeepAwake)) {}

// In the first two initialisers the name outside the parentheses is the member and the one inside
// is the parameter. Public members not listed here keep their defaults from the header.
Dependencies::Dependencies(
    AppEnvironment environment, APIClient api, std::shared_ptr<AuthProviding> auth,
    std::shared_ptr<DeviceIdentityStore> deviceIdentity,
    std::shared_ptr<AppConfigService> appConfig, std::shared_ptr<SecureStore> secureStore,
    std::shared_ptr<SettingsStore> settings, AudioSourceFactory makeAudioSource,
    ChannelFactory makeChannel, SessionPolicy sessionPolicy, PlatformCapabilities platform,
    NonFatalReporter reportNonFatal, std::shared_ptr<SubtitlePresenting> subtitlePresenter,
    PreviewWrapper wrapSubtitlePreview)
    : subtitlePresenter(std::move(subtitlePresenter)),
      wrapSubtitlePreview(std::move(wrapSubtitlePreview)),
      environment_(std::move(environment)),
      api_(std::move(api)),
      auth_(std::move(auth)),
      deviceIdentity_(std::move(deviceIdentity)),
      appConfig_(std::move(appConfig)),
      secureStore_(std::move(secureStore)),
      settings_(std::move(settings)),
      makeAudioSource_(std::move(makeAudioSource)),
      makeChannel_(std::move(makeChannel)),
      sessionPolicy_(sessionPolicy),
      platform_(std::move(platform)),
      reportNonFatal_(std::move(reportNonFatal)) {}

}  // namespace quor
