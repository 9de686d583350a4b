/*
 * Converts transcript segments and their caption texts to and from JSON, and token kinds to and
 * from text. Writing leaves out optional members that have no value. Reading takes the members in
 * a fixed order and stops at the first failure, so the caller gets either a complete value or one
 * error, never a half-filled segment. A segment nests the caption form for its original and its
 * translation, and language codes pass through in raw form.
 */
#include "core/session/transcript_types.h"

namespace quor {

namespace {

// Writers and readers share these keys, so changing one also changes which stored objects can be
// read.
constexpr std::string_view kText = "text";
constexpr std::string_view kLanguage = "language";
constexpr std::string_view kId = "id";
constexpr std::string_view kSpeaker = "speaker";
constexpr std::string_view kOriginal = "original";
constexpr std::string_view kTranslation = "translation";
constexpr std::string_view kStartMs = "startMs";
constexpr std::string_view kEndMs = "endMs";

// QUuid prints lower-case digits, hence the conversion. parseUuid takes either case, so the
// written form reads back to the same id.
QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Only the standard 36-character form, in either case; braces and other spellings are refused.
std::optional<QUuid> parseUuid(const QString& text) {
  // QUuid::fromString accepts braces too and reports bad text only as a null id, so the form is
  // checked completely before it is called.
  if (text.size() != 36) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // The groups are 8-4-4-4-12: 32 digits and 4 hyphens make 36 characters, with hyphens at 8,
    // 13, 18 and 23. A digit in one of those slots is refused, as is a hyphen anywhere else.
    const bool hyphenSlot = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex =
        (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (hyphenSlot ? c != u'-' : !hex) return std::nullopt;
  }
  return QUuid::fromString(text);
}

Decoded<std::optional<LanguageCode>> optionalLanguage(const Json& object) {
  auto text = json::optionalString(object, kLanguage);
  // Two levels are unwrapped here: the outer one holds a decoding error, the inner one says
  // whether a language was given. Absence is a success with no value.
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<LanguageCode>{};
  return std::optional<LanguageCode>{LanguageCode::fromRaw(**text)};
}

}  // namespace

// constexpr gives the table internal linkage even outside the unnamed namespace.
constexpr EnumCase<TokenKind> kTokenKinds[] = {
    {TokenKind::original, u"original"},
    {TokenKind::translation, u"translation"},
};

QString toString(TokenKind kind) { return enumName(kTokenKinds, kind); }

template <>
std::optional<TokenKind> fromString<TokenKind>(QStringView text) {
  return enumCase(kTokenKinds, text);
}

Json CaptionText::toJson() const {
  Json out = Json::object();
  out[std::string(kText)] = json::string(text);
  if (language) out[std::string(kLanguage)] = language->toJson();
  return out;
}

Decoded<CaptionText> CaptionText::fromJson(const Json& value) {
  if (!value.is_object())
    return std::unexpected(json::typeMismatch("Expected to decode a keyed object."));
  auto text = json::requireString(value, kText);
  if (!text) return std::unexpected(text.error());
  auto language = optionalLanguage(value);
  if (!language) return std::unexpected(language.error());
  return CaptionText{std::move(*text), std::move(*language)};
}

Json TranscriptSegment::toJson() const {
  Json out = Json::object();
  out[std::string(kId)] = json::string(uuidText(id));
  if (speaker) out[std::string(kSpeaker)] = json::string(*speaker);
  out[std::string(kOriginal)] = original.toJson();
  if (translation) out[std::string(kTranslation)] = translation->toJson();
  out[std::string(kStartMs)] = startMs;
  out[std::string(kEndMs)] = endMs;
  return out;
}

Decoded<TranscriptSegment> TranscriptSegment::fromJson(const Json& value) {
  if (!value.is_object())
    return std::unexpected(json::typeMismatch("Expected to decode a keyed object."));
  TranscriptSegment segment;

  auto idText = json::requireString(value, kId);
  if (!idText) return std::unexpected(idText.error());
  auto id = parseUuid(*idText);
  if (!id)
    return std::unexpected(
        json::dataCorrupted("Attempted to decode UUID from invalid UUID string."));
  segment.id = *id;

  auto speaker = json::optionalString(value, kSpeaker);
  if (!speaker) return std::unexpected(speaker.error());
  segment.speaker = std::move(*speaker);

  const Json* original = json::member(value, kOriginal);
  if (!original) return std::unexpected(json::keyNotFound(kOriginal));
  auto originalText = CaptionText::fromJson(*original);
  if (!originalText) return std::unexpected(originalText.error());
  segment.original = std::move(*originalText);

  // A missing member and a JSON null both mean no translation. Anything else must decode as a
  // caption, so a bare string here fails the whole segment.
  if (const Json* translation = json::member(value, kTranslation);
      translation && !translation->is_null()) {
    auto translationText = CaptionText::fromJson(*translation);
    if (!translationText) return std::unexpected(translationText.error());
    segment.translation = std::move(*translationText);
  }

  // Both times are required on reading; the struct's default of 0 does not cover for a failed one.
  auto startMs = json::requireNumber<std::int64_t>(value, kStartMs);
  if (!startMs) return std::unexpected(startMs.error());
  segment.startMs = *startMs;
  auto endMs = json::requireNumber<std::int64_t>(value, kEndMs);
  if (!endMs) return std::unexpected(endMs.error());
  segment.endMs = *endMs;
  return segment;
}

}  // namespace quor
