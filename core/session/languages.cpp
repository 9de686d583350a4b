/*
 * Converts language codes, the choice of source language and the source/target pair to and from
 * JSON, and hashes them. A LanguageCode comes about in two ways: the constructors cut and
 * lower-case the text, while fromRaw, which JSON decoding uses, keeps it untouched. Equality and
 * hashing work on the resulting text alone, so a raw "en-US" and a constructed "en" are different
 * keys. The pair relies on the coders of its two parts and hands their errors up unchanged.
 */
#include "core/session/languages.h"

#include "core/text/text.h"

#include <unicode/uloc.h>

namespace quor {

namespace {
constexpr std::string_view kAuto = "auto";
constexpr std::string_view kSpecific = "specific";
}  // namespace

LanguageCode::LanguageCode(QStringView text) {
  // Compared as whole clusters: a "-" carrying a combining mark is not a separator.
  const auto bounds = text::graphemeBoundaries(text);
  // Without a separator the whole text is kept. With boundaries 0, 1, 2, 3, 4, 5 for "en-US", the
  // cluster from 2 to 3 is "-", so end becomes 2 and "en" remains. A leading separator leaves an
  // empty code.
  qsizetype end = text.size();
  for (size_t i = 1; i < bounds.size(); ++i) {
    const QStringView cluster = text.sliced(bounds[i - 1], bounds[i] - bounds[i - 1]);
    if (cluster == u"-" || cluster == u"_") {
      end = bounds[i - 1];
      break;
    }
  }
  rawValue = text::lowercased(text.first(end));
}

LanguageCode::LanguageCode(const char* literal) : LanguageCode(QString::fromUtf8(literal)) {}

LanguageCode LanguageCode::fromRaw(QString raw) {
  LanguageCode code;
  code.rawValue = std::move(raw);
  return code;
}

bool LanguageCode::isRightToLeft() const {
  if (rawValue.isEmpty()) return false;
  // ICU reads locale ids as ASCII; anything else cannot name a known language.
  for (QChar c : rawValue) {
    // The lower bound also refuses spaces and control characters. An embedded NUL would otherwise
    // end the C string early, and ICU would judge only the part before it.
    if (c.unicode() > 0x7E || c.unicode() < 0x21) return false;
  }
  const QByteArray id = rawValue.toLatin1();
  return uloc_isRightToLeft(id.constData()) != 0;
}

Json LanguageCode::toJson() const { return json::string(rawValue); }

Decoded<LanguageCode> LanguageCode::fromJson(const Json& value) {
  if (!value.is_string()) {
    return std::unexpected(json::typeMismatch("Expected to decode String but found another type."));
  }
  return fromRaw(json::toQString(value));
}

size_t qHash(const LanguageCode& code, size_t seed) noexcept { return qHash(code.rawValue, seed); }

const QList<LanguageCode>& LanguageCatalog::soniox() {
  // Built once, on the first call; C++ makes that initialisation thread-safe, and the returned
  // reference stays valid until static objects are destroyed.
  static const QList<LanguageCode> list = [] {
    static constexpr const char* codes[] = {
        "af", "sq", "ar", "az", "eu", "be", "bn", "bs", "bg", "ca", "zh", "hr", "cs", "da", "nl",
        "en", "et", "fi", "fr", "gl", "de", "el", "gu", "he", "hi", "hu", "id", "it", "ja", "kn",
        "kk", "ko", "lv", "lt", "mk", "ms", "ml", "mr", "no", "fa", "pl", "pt", "pa", "ro", "ru",
        "sr", "sk", "sl", "es", "sw", "sv", "tl", "ta", "te", "th", "tr", "uk", "ur", "vi", "cy",
    };
    QList<LanguageCode> out;
    out.reserve(std::size(codes));
    for (const char* code : codes) out.append(LanguageCode(code));
    return out;
  }();
  return list;
}

std::optional<LanguageCode> SourceLanguage::code() const {
  if (const auto* s = std::get_if<Specific>(&value)) return s->code;
  return std::nullopt;
}

Json SourceLanguage::toJson() const {
  if (const auto* s = std::get_if<Specific>(&value))
    return json::encodeCase(kSpecific, s->code.toJson());
  return json::encodeCase(kAuto);
}

Decoded<SourceLanguage> SourceLanguage::fromJson(const Json& value) {
  auto found = json::decodeCase(value, {kAuto, kSpecific});
  if (!found) return std::unexpected(found.error());
  // Auto is settled before the payload is looked at, so anything it carries is ignored. Specific
  // cannot do without one.
  if (found->name == kAuto) return automatic();
  const Json* payload = found->payload();
  if (!payload) return std::unexpected(json::keyNotFound("_0"));
  auto code = LanguageCode::fromJson(*payload);
  if (!code) return std::unexpected(code.error());
  return specific(std::move(*code));
}

size_t qHash(const SourceLanguage& source, size_t seed) noexcept {
  if (const auto* s = std::get_if<SourceLanguage::Specific>(&source.value)) {
    // The leading 1 or 0 marks the case, so auto and a specific source with an empty code feed
    // different input to the hash.
    return qHashMulti(seed, 1, s->code.rawValue);
  }
  return qHashMulti(seed, 0);
}

Json LanguagePair::toJson() const {
  return Json{{"source", source.toJson()}, {"target", target.toJson()}};
}

Decoded<LanguagePair> LanguagePair::fromJson(const Json& value) {
  if (!value.is_object())
    return std::unexpected(json::typeMismatch("Expected to decode a keyed object."));
  const Json* source = json::member(value, "source");
  if (!source) return std::unexpected(json::keyNotFound("source"));
  const Json* target = json::member(value, "target");
  if (!target) return std::unexpected(json::keyNotFound("target"));
  // Both members are looked up before either is decoded, so a missing "target" is reported ahead
  // of a malformed "source".
  auto s = SourceLanguage::fromJson(*source);
  if (!s) return std::unexpected(s.error());
  auto t = LanguageCode::fromJson(*target);
  if (!t) return std::unexpected(t.error());
  return LanguagePair{std::move(*s), std::move(*t)};
}

size_t qHash(const LanguagePair& pair, size_t seed) noexcept {
  return qHashMulti(seed, pair.source, pair.target);
}

}  // namespace quor
