/*
 * Groups services, factories and platform hooks into records that are handed around by value.
 * Dependencies keeps what its constructor receives behind const accessors, and services held by
 * shared pointer stay common to its copies, while its public members can be replaced on one copy
 * without changing another. PlatformCapabilities and CameraAccess reach the platform through
 * std::function members, some of which may be empty. Time and ticks also come through replaceable
 * functions, so a record decides which clock its users see.
 */
#pragma once

// The one record through which feature models reach services: the build configuration, the
// backend client and the long-lived stores, the factories of a session's audio source and
// speech channel, the session policy, the platform hooks and a few replaceable functions.
// Copies share the services they refer to. The design-time preview record is built by
// makePreviewDependencies() (QuorFeatures/preview).

#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorRealtime/engine/session_reducer.h"
#include "api/api_client.h"
#include "api/config/app_config_service.h"
#include "api/device/device_identity_store.h"
#include "core/async/async_stream.h"
#include "core/async/clock.h"
#include "core/async/ticks.h"
#include "core/auth/auth_providing.h"
#include "core/config/app_environment.h"
#include "core/secure/secure_store.h"
#include "core/session/audio_source.h"
#include "core/session/session_types.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

// Show, hide and visibility of the floating subtitle window.
class SubtitlePresenting {
 public:
  // Virtual, so that deleting an implementation through this interface runs its own destructor.
  virtual ~SubtitlePresenting() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
};

// When and how much of the transcript the automatic context is written from.
struct AutoContextConfig {
  Duration delay = std::chrono::seconds(300);
  int minChars = 200;
  int maxChars = 12000;
  Duration applyMaxWait = std::chrono::seconds(30);
  Duration requestTimeout = std::chrono::seconds(30);

  // The empty braces pick up the member initialisers above, which keeps the default values in one
  // place.
  static AutoContextConfig standard() { return {}; }
  // Compares member by member, so a field added later takes part without a change here.
  bool operator==(const AutoContextConfig&) const = default;
};

using TickSource = std::function<AsyncStream<Tick>()>;

enum class SubtitleSurface { panel, pip };

// Calling an empty std::function throws std::bad_function_call, so whoever builds this by hand
// must fill both members; unavailable() does so with refusals.
struct CameraAccess {
  std::function<bool()> isAvailable;                 // UI thread
  std::function<QCoro::Task<bool>()> requestAccess;  // any thread

  static CameraAccess unavailable();
};

// The two hooks given to the constructor are tested for emptiness inside their accessors. The
// public hooks have no such wrapper, so callers test those themselves before calling.
class PlatformCapabilities {
 public:
  PlatformCapabilities(QString platform, SubtitleSurface subtitleSurface,
                       std::function<bool()> isSystemAudioAvailable,
                       std::function<void(bool)> setKeepAwake);

  const QString& platform() const { return platform_; }
  SubtitleSurface subtitleSurface() const { return subtitleSurface_; }
  bool isSystemAudioAvailable() const {
    // An empty hook reads as not available. The hook is asked on every call and nothing is cached,
    // so the answer may change during a run.
    return isSystemAudioAvailable_ && isSystemAudioAvailable_();
  }
  void setKeepAwake(bool on) const {
    // Does nothing on a platform without the hook, so callers need no test of their own.
    if (setKeepAwake_) setKeepAwake_(on);
  }

  // Hooks a platform may have; empty where it has none.
  std::function<QCoro::Task<void>()> requestSystemAudioPermission;
  std::function<QCoro::Task<void>()> requestMicrophonePermission;
  std::function<void()> openAppSettings;
  std::function<QCoro::Task<bool>(QUrl)> openExternalURL;
  // An empty optional differs from CameraAccess::unavailable(): the first has nothing to call, the
  // second can be called and answers false.
  std::optional<CameraAccess> cameraAccess;

 private:
  QString platform_;
  SubtitleSurface subtitleSurface_;
  std::function<bool()> isSystemAudioAvailable_;
  std::function<void(bool)> setKeepAwake_;
};

// There are no setters for what the constructor stores, so another service means building another
// record. makeConversationMicrophone starts empty and has to be tested or set before it is called.
class Dependencies {
 public:
  using AudioSourceFactory = std::function<std::shared_ptr<AudioSource>(AudioSourceKind)>;
  using MicrophoneFactory = std::function<std::shared_ptr<AudioSource>()>;
  using ChannelFactory = std::function<std::shared_ptr<TranslationChannel>()>;
  using NonFatalReporter =
      std::function<void(const QString& event, const std::map<QString, QString>& details)>;
  using PreviewWrapper = std::function<QObject*(QObject*)>;

  Dependencies(AppEnvironment environment, APIClient api, std::shared_ptr<AuthProviding> auth,
               std::shared_ptr<DeviceIdentityStore> deviceIdentity,
               std::shared_ptr<AppConfigService> appConfig,
               std::shared_ptr<SecureStore> secureStore, std::shared_ptr<SettingsStore> settings,
               AudioSourceFactory makeAudioSource, ChannelFactory makeChannel,
               SessionPolicy sessionPolicy, PlatformCapabilities platform,
               NonFatalReporter reportNonFatal,
               std::shared_ptr<SubtitlePresenting> subtitlePresenter,
               PreviewWrapper wrapSubtitlePreview);

  // This accessor and those below return references into the record. They end with it, so copy the
  // value, or the shared pointer, when it must outlive the record, for example across a
  // coroutine's suspension.
  const AppEnvironment& environment() const { return environment_; }
  const APIClient& api() const { return api_; }
  // None when sign-in is not configured.
  const std::shared_ptr<AuthProviding>& auth() const { return auth_; }
  const std::shared_ptr<DeviceIdentityStore>& deviceIdentity() const { return deviceIdentity_; }
  const std::shared_ptr<AppConfigService>& appConfig() const { return appConfig_; }
  const std::shared_ptr<SecureStore>& secureStore() const { return secureStore_; }
  const std::shared_ptr<SettingsStore>& settings() const { return settings_; }
  const AudioSourceFactory& makeAudioSource() const { return makeAudioSource_; }
  const ChannelFactory& makeChannel() const { return makeChannel_; }
  const SessionPolicy& sessionPolicy() const { return sessionPolicy_; }
  const PlatformCapabilities& platform() const { return platform_; }
  // Returned as it was given to the constructor; calling it while empty throws.
  const NonFatalReporter& reportNonFatal() const { return reportNonFatal_; }

  // Replaceable on a copy.
  MicrophoneFactory makeConversationMicrophone;
  // Copies show and hide the same window until one of them is given another presenter; that
  // replacement leaves the other copies as they were.
  std::shared_ptr<SubtitlePresenting> subtitlePresenter;
  PreviewWrapper wrapSubtitlePreview;
  AutoContextConfig autoContext = AutoContextConfig::standard();
  // The stream is requested when this function is called, not when the record is built, so
  // creating or copying a record starts no ticks.
  TickSource autoContextTicks = [] { return secondTicks(); };
  // Read anew on each call. The result is in UTC, so convert it to the user's time zone before
  // taking a calendar day from it.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

 private:
  // Members are initialised in order of declaration, the public ones above first, and the
  // constructor's list follows that order. Keep the two in step when adding a member.
  AppEnvironment environment_;
  APIClient api_;
  std::shared_ptr<AuthProviding> auth_;
  std::shared_ptr<DeviceIdentityStore> deviceIdentity_;
  std::shared_ptr<AppConfigService> appConfig_;
  std::shared_ptr<SecureStore> secureStore_;
  std::shared_ptr<SettingsStore> settings_;
  AudioSourceFactory makeAudioSource_;
  ChannelFactory makeChannel_;
  SessionPolicy sessionPolicy_;
  PlatformCapabilities platform_;
  NonFatalReporter reportNonFatal_;
};

}  // namespace quor
