#pragma once

// An idle live session model over real settings stores and a channel that never connects, for
// the workspace's view tests: they fill its transcript and set its state through `apply`, as the
// engine would.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/secure/secure_store.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace quor::testing {

class WorkspaceViewRig {
 public:
  WorkspaceViewRig() {
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    AppEnvironment environment;
    environment.apiBaseURL = QUrl(QStringLiteral("https://backend.invalid"));
    environment.proxyWebSocketURL = QUrl(QStringLiteral("wss://speech.invalid/ws"));
    APIClient api(environment.apiBaseURL,
                  APIClient::urlSessionTransport(APIClient::sharedSession()), AuthHeaders::none());
    auto secure = std::make_shared<InMemorySecureStore>();
    PlatformCapabilities platform(
        QStringLiteral("macos"), SubtitleSurface::panel, [] { return true; }, [](bool) {});
    Dependencies deps(
        environment, api, nullptr,
        std::make_shared<DeviceIdentityStore>(api, secure, QStringLiteral("macos"),
                                              QStringLiteral("1.0"),
                                              [] { return QStringLiteral("UTC"); }),
        std::make_shared<AppConfigService>(api, std::make_shared<InMemoryDefaults>(),
                                           QStringLiteral("appConfig.v1")),
        secure, settings, [](AudioSourceKind) { return std::shared_ptr<AudioSource>(); },
        [] { return std::make_shared<NullChannel>(); }, SessionPolicy::desktop(),
        std::move(platform), {}, nullptr, {});
    deps.autoContextTicks = [] { return AsyncStream<Tick>(); };
    session = std::make_unique<LiveSessionModel>(
        std::move(deps),
        LiveSessionSeams{nullptr, std::make_shared<QuietPath>(), &clock, {}, {}, &localizer});
    session->apply(SessionUpdate::transcriptReset());
  }

  // An empty transcript in the idle state, ready for new segments.
  void clear() {
    session->apply(SessionUpdate::live(std::nullopt));
    session->apply(SessionUpdate::state(SessionState{SessionState::Idle{}}));
    QCoro::waitFor(session->newSession());
    session->apply(SessionUpdate::transcriptReset());
  }

  // Commits `count` segments; every third has no translation, speakers cycle through three.
  void commit(int count, const QString& originalLanguage = QStringLiteral("en")) {
    QList<TranscriptSegment> segments;
    for (int i = 0; i < count; ++i) {
      const int n = next++;
      TranscriptSegment s;
      s.id = QUuid::createUuid();
      s.speaker = QString::number(n % 3);
      s.original = {QStringLiteral("Line %1 of what was said in the meeting today").arg(n),
                    LanguageCode::fromRaw(originalLanguage)};
      if (n % 3 != 2) {
        s.translation =
            CaptionText{QStringLiteral("Dòng %1 của điều đã nói").arg(n), LanguageCode("vi")};
      }
      s.startMs = n * 1000;
      s.endMs = n * 1000 + 900;
      segments.append(s);
    }
    session->apply(SessionUpdate::committed(segments));
  }

  ManualClock clock;
  InMemoryDefaults defaults;
  Localizer localizer;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<LiveSessionModel> session;
  int next = 0;

 private:
  class NullChannel final : public TranslationChannel {
   public:
    QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(SessionRequest,
                                                                       SessionCredential) override {
      co_return std::unexpected(ChannelError::connectFailed(CloseReason::network));
    }
  };

  class QuietPath final : public NetworkPathMonitor {
   public:
    void start(std::function<void(bool)>) override {}
    void cancel() override {}
  };
};

}  // namespace quor::testing
