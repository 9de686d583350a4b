#pragma once

// The values of the transcript pipeline: tokens as the speech service sends them, texts with
// their language, committed segments and the line still being spoken.

#include "core/json/json.h"
#include "core/session/enum_text.h"
#include "core/session/languages.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace quor {

enum class TokenKind { original, translation };

QString toString(TokenKind kind);
template <>
std::optional<TokenKind> fromString<TokenKind>(QStringView text);

// One token of a service message, as the token mapper makes it.
struct TranscriptToken {
  QString text{};
  bool isFinal = false;
  TokenKind kind = TokenKind::original;
  std::optional<std::int64_t> startMs{};
  std::optional<std::int64_t> endMs{};
  std::optional<QString> speaker{};
  std::optional<LanguageCode> language{};
  // For a translation, the language it was translated from.
  std::optional<LanguageCode> sourceLanguage{};

  bool operator==(const TranscriptToken&) const = default;
};

struct CaptionText {
  QString text{};
  std::optional<LanguageCode> language{};

  // {"text":..,"language":..}; "language" only when present.
  Json toJson() const;
  static Decoded<CaptionText> fromJson(const Json& value);

  bool operator==(const CaptionText&) const = default;
};

// One committed line of the transcript. Times are on the session's audio time line, so they keep
// rising across reconnections and stream rotations.
struct TranscriptSegment {
  QUuid id{};
  std::optional<QString> speaker{};
  CaptionText original{};
  std::optional<CaptionText> translation{};
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;

  // The id as 36 upper-case hexadecimal characters with hyphens; "speaker" and "translation"
  // only when present.
  Json toJson() const;
  static Decoded<TranscriptSegment> fromJson(const Json& value);

  bool operator==(const TranscriptSegment&) const = default;
};

// The line still being spoken, replaced as the speech goes on.
struct LiveLine {
  std::optional<QString> speaker{};
  CaptionText original{};
  CaptionText translation{};

  bool operator==(const LiveLine&) const = default;
};

}  // namespace quor
