/*
 * Builds a LiveSessionModel from in-memory stores, a channel that fails and a path monitor that
 * stays silent. The caller's settings store is shared with the model, so a test changes settings
 * through its own pointer. The clock and the localizer are passed on as plain pointers, so both
 * must outlive the model.
 */
#pragma once

// A live session model over the given settings that never goes online: its channel refuses to
// connect and its network path never reports. View tests and benchmarks fill its transcript and
// set its state through `apply`, as the engine would.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/secure/secure_store.h"

#include <memory>

namespace quor::testing {

namespace offline_detail {

// Connecting fails at once with a network close reason, without suspending, so an attempt to start
// ends in the error path instead of waiting.
class NullChannel final : public TranslationChannel {
 public:
  QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(SessionRequest,
                                                                     SessionCredential) override {
    co_return std::unexpected(ChannelError::connectFailed(CloseReason::network));
  }
};

class QuietPath final : public NetworkPathMonitor {
 public:
  // The callback is dropped, so the model hears neither that the network is there nor that it is
  // gone.
  void start(std::function<void(bool)>) override {}
  void cancel() override {}
};

}  // namespace offline_detail

inline std::unique_ptr<LiveSessionModel> makeOfflineLiveSession(
    std::shared_ptr<SettingsStore> settings, Clock& clock, const Localizer* localizer,
    std::shared_ptr<LiveSessionAccount> account = nullptr) {
  AppEnvironment environment;
  // The .invalid domain is reserved and never resolves, so a request that slips through reaches no
  // server.
  environment.apiBaseURL = QUrl(QStringLiteral("https://backend.invalid"));
  environment.proxyWebSocketURL = QUrl(QStringLiteral("wss://speech.invalid/ws"));
  APIClient api(environment.apiBaseURL, APIClient::urlSessionTransport(APIClient::sharedSession()),
                AuthHeaders::none());
  // One store serves both the device identity and the dependencies, and nothing written to it
  // outlasts the model's owners.
  auto secure = std::make_shared<InMemorySecureStore>();
  PlatformCapabilities platform(
      QStringLiteral("macos"), SubtitleSurface::panel, [] { return true; }, [](bool) {});
  // The audio source factory gives null for every kind, so no capture device is opened, while the
  // channel factory makes a new refusing channel on each call.
  Dependencies deps(
      environment, api, nullptr,
      std::make_shared<DeviceIdentityStore>(api, secure, QStringLiteral("macos"),
                                            QStringLiteral("1.0"),
                                            [] { return QStringLiteral("UTC"); }),
      std::make_shared<AppConfigService>(api, std::make_shared<InMemoryDefaults>(),
                                         QStringLiteral("appConfig.v1")),
      secure, std::move(settings), [](AudioSourceKind) { return std::shared_ptr<AudioSource>(); },
      [] { return std::make_shared<offline_detail::NullChannel>(); }, SessionPolicy::desktop(),
      std::move(platform), {}, nullptr, {});
  // Replaced before the dependencies are moved into the model; the stream it returns has no
  // producer here.
  deps.autoContextTicks = [] { return AsyncStream<Tick>(); };
  return std::make_unique<LiveSessionModel>(
      std::move(deps), LiveSessionSeams{std::move(account),
                                        std::make_shared<offline_detail::QuietPath>(),
                                        &clock,
                                        {},
                                        {},
                                        localizer});
}

}  // namespace quor::testing
