/*
 * Converts decoded service tokens to transcript tokens in the order given, dropping control tokens
 * and reducing language tags to their first part. A token that does not say whether it is final is
 * treated as provisional.
 */
#include "QuorRealtime/transcript/soniox_token_mapper.h"

#include <algorithm>

namespace quor {

namespace {

// Cuts an ASCII tag at its first "-" or "_" and lower-cases it, so "EN-us" becomes "en". A tag
// with other characters is left to the LanguageCode constructor.
std::optional<LanguageCode> languageOf(const std::optional<QString>& tag) {
  if (!tag) return std::nullopt;
  // Tags are ASCII in practice, and in ASCII every character is its own cluster: cut and
  // lower-case directly instead of segmenting every token's tag.
  const bool ascii =
      std::all_of(tag->begin(), tag->end(), [](QChar c) { return c.unicode() < 0x80; });
  if (!ascii) return LanguageCode(QStringView(*tag));
  qsizetype end = 0;
  while (end < tag->size() && (*tag)[end] != u'-' && (*tag)[end] != u'_') ++end;
  QString raw = tag->first(end);
  const bool lower =
      std::none_of(raw.begin(), raw.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
  return LanguageCode::fromRaw(lower ? std::move(raw) : raw.toLower());
}

}  // namespace

bool SonioxTokenMapper::isControlToken(QStringView text) {
  // The size is tested first because front and back need a non-empty text; it also rules out "<>".
  if (text.size() < 3 || text.front() != u'<' || text.back() != u'>') return false;
  for (qsizetype i = 1; i + 1 < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // "<end>" passes, while "<End>" and "<h1>" are kept as ordinary text.
    if (c < u'a' || c > u'z') return false;
  }
  return true;
}

QList<TranscriptToken> SonioxTokenMapper::map(const QList<SonioxToken>& tokens) {
  QList<TranscriptToken> out;
  out.reserve(tokens.size());
  for (const auto& t : tokens) {
    if (isControlToken(t.text)) continue;
    TranscriptToken token;
    token.text = t.text;
    token.isFinal = t.isFinal.value_or(false);
    token.kind =
        t.translationStatus == u"translation" ? TokenKind::translation : TokenKind::original;
    token.startMs = t.startMs;
    token.endMs = t.endMs;
    token.speaker = t.speaker;
    token.language = languageOf(t.language);
    token.sourceLanguage = languageOf(t.sourceLanguage);
    out.push_back(std::move(token));
  }
  return out;
}

}  // namespace quor
