#pragma once

// One frame from the speech service, read whole or not at all.

#include "core/json/json.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quor {

struct SonioxToken {
  QString text{};
  std::optional<bool> isFinal{};
  std::optional<std::int64_t> startMs{};
  std::optional<std::int64_t> endMs{};
  std::optional<QString> speaker{};
  // "translation" marks a token of the translation; anything else is recognised speech.
  std::optional<QString> translationStatus{};
  std::optional<QString> language{};
  std::optional<QString> sourceLanguage{};

  bool operator==(const SonioxToken&) const = default;
};

struct SonioxError {
  std::int64_t code = 0;
  std::optional<QString> type{};
  std::optional<QString> message{};

  bool operator==(const SonioxError&) const = default;
};

struct SonioxMessage {
  QList<SonioxToken> tokens{};
  bool finished = false;
  std::optional<SonioxError> error{};

  bool operator==(const SonioxMessage&) const = default;

  // The frame's UTF-8 text. Fails unless it is a JSON object whose known members all have their
  // types; unknown members are ignored and null reads as absent. An error frame keeps no tokens.
  static Decoded<SonioxMessage> decode(QByteArrayView text);
};

}  // namespace quor
