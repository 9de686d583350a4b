/*
 * Turns one text frame into a SonioxMessage or into the first error met, with no partly filled
 * result. decode parses the frame, runs each entry of the token list through decodeToken, then
 * reads the finished flag and the three error members, and puts the message together only after
 * every read has succeeded. One bad token therefore rejects the whole frame, even a frame that
 * also carries an error code.
 */
#include "QuorRealtime/protocol/soniox_message.h"

namespace quor {

namespace {

Decoded<SonioxToken> decodeToken(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("token is not an object"));
  SonioxToken token;
  auto text = json::requireString(value, "text");
  if (!text) return std::unexpected(text.error());
  token.text = std::move(*text);

  // Absence is kept as an empty optional and not read as false here; SonioxTokenMapper supplies
  // the default.
  auto isFinal = json::optionalBool(value, "is_final");
  if (!isFinal) return std::unexpected(isFinal.error());
  token.isFinal = *isFinal;
  // Times are range-checked here, so later arithmetic on them cannot overflow by surprise.
  auto startMs = json::optionalNumber<std::int64_t>(value, "start_ms");
  if (!startMs) return std::unexpected(startMs.error());
  token.startMs = *startMs;
  auto endMs = json::optionalNumber<std::int64_t>(value, "end_ms");
  if (!endMs) return std::unexpected(endMs.error());
  token.endMs = *endMs;

  // The four optional strings share one read path, so another one needs only a field in
  // SonioxToken and a row here.
  const std::pair<const char*, std::optional<QString> SonioxToken::*> strings[] = {
      {"speaker", &SonioxToken::speaker},
      {"translation_status", &SonioxToken::translationStatus},
      {"language", &SonioxToken::language},
      {"source_language", &SonioxToken::sourceLanguage},
  };
  for (const auto& [key, field] : strings) {
    auto member = json::optionalString(value, key);
    if (!member) return std::unexpected(member.error());
    token.*field = std::move(*member);
  }
  return token;
}

}  // namespace

Decoded<SonioxMessage> SonioxMessage::decode(QByteArrayView text) {
  const auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(json::dataCorrupted("frame is not valid JSON"));
  const Json& frame = *parsed;
  if (!frame.is_object()) return std::unexpected(json::typeMismatch("frame is not an object"));

  QList<SonioxToken> tokens;
  // A missing or null list is no error and leaves tokens empty.
  if (const Json* list = json::member(frame, "tokens"); list && !list->is_null()) {
    if (!list->is_array()) return std::unexpected(json::typeMismatch("\"tokens\" is not an array"));
    tokens.reserve(static_cast<qsizetype>(list->size()));
    for (const Json& item : *list) {
      auto token = decodeToken(item);
      if (!token) return std::unexpected(token.error());
      tokens.push_back(std::move(*token));
    }
  }
  auto finished = json::optionalBool(frame, "finished");
  if (!finished) return std::unexpected(finished.error());
  auto errorCode = json::optionalNumber<std::int64_t>(frame, "error_code");
  if (!errorCode) return std::unexpected(errorCode.error());
  auto errorType = json::optionalString(frame, "error_type");
  if (!errorType) return std::unexpected(errorType.error());
  auto errorMessage = json::optionalString(frame, "error_message");
  if (!errorMessage) return std::unexpected(errorMessage.error());

  SonioxMessage message;
  message.finished = finished->value_or(false);
  // The code alone makes this an error frame. The optional is tested, not the number, so a code of
  // 0 still counts, while a type or message without a code is dropped.
  if (*errorCode) {
    message.error = SonioxError{**errorCode, std::move(*errorType), std::move(*errorMessage)};
  } else {
    message.tokens = std::move(tokens);
  }
  return message;
}

}  // namespace quor
