#pragma once

// The start message of a speech stream: the first text frame, with the audio format, the
// recogniser settings, the translation and the context.

#include "core/config/app_config.h"
#include "core/context/soniox_context.h"
#include "core/json/json.h"
#include "core/session/languages.h"
#include "core/session/session_types.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

namespace quor {

enum class StartConfigError { conversationNeedsTwoLanguages };
QString toString(StartConfigError error);

struct StartConfigBuilder {
  struct Payload {
    struct Translation {
      QString type{};  // "one_way" or "two_way"
      std::optional<LanguageCode> languageA{};
      std::optional<LanguageCode> languageB{};
      std::optional<LanguageCode> targetLanguage{};

      Json toJson() const;
      bool operator==(const Translation&) const = default;
    };

    QString audioFormat = QStringLiteral("pcm_s16le");
    std::int64_t sampleRate = 16000;
    std::int64_t numChannels = 1;
    bool enableSpeakerDiarization = true;
    bool enableLanguageIdentification = true;
    std::optional<QString> apiKey{};
    QString model{};
    bool enableEndpointDetection = false;
    std::int64_t maxEndpointDelayMs = 0;
    double endpointSensitivity = 0.0;
    std::int64_t endpointLatencyAdjustmentLevel = 0;
    Translation translation{};
    QList<LanguageCode> languageHints{};
    std::optional<SonioxContext> context{};

    // Keys sorted byte-wise at every level, absent optionals left out.
    Json toJson() const;
    bool operator==(const Payload&) const = default;
  };

  // The start message's text: compact JSON, no white space. The key is the credential's ticket.
  static std::expected<QString, StartConfigError> build(const SessionRequest& request,
                                                        const RealtimeConfig& config,
                                                        const std::optional<QString>& apiKey);
};

}  // namespace quor
