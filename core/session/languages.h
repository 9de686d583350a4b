#pragma once

// Language codes, the speech service's catalogue, the source language that may be left to
// detection, and the pair a session translates between.

#include "core/json/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

namespace quor {

// A language code, normally a lower-case ISO 639-1 code such as "en". Codes outside the
// catalogue occur: the speech service's tokens bring them.
struct LanguageCode {
  QString rawValue{};

  LanguageCode() = default;
  // Normalising: keeps the text before the first "-" or "_" and lower-cases it, so "en-US",
  // "pt_BR" and "ZH-Hant-TW" become "en", "pt" and "zh". Nothing else is changed or checked.
  explicit LanguageCode(QStringView text);
  // A literal normalises too ("en-US" is "en").
  LanguageCode(const char* literal);  // NOLINT(google-explicit-constructor)

  // Keeps the text exactly as given, as read from stored or wire forms.
  static LanguageCode fromRaw(QString raw);

  // Whether the locale data writes this language right to left; false for unknown codes.
  bool isRightToLeft() const;

  // A single JSON string of the raw text; read without normalisation.
  Json toJson() const;
  static Decoded<LanguageCode> fromJson(const Json& value);

  bool operator==(const LanguageCode&) const = default;
};

size_t qHash(const LanguageCode& code, size_t seed = 0) noexcept;

namespace LanguageCatalog {
// The languages offered for recognition and translation, alphabetical by English name.
const QList<LanguageCode>& soniox();
}  // namespace LanguageCatalog

// Who decides the spoken language: the speech service (auto) or the user (specific).
struct SourceLanguage {
  struct Auto {
    bool operator==(const Auto&) const = default;
  };
  struct Specific {
    LanguageCode code{};
    bool operator==(const Specific&) const = default;
  };

  std::variant<Auto, Specific> value = Auto{};

  static SourceLanguage automatic() { return {Auto{}}; }
  static SourceLanguage specific(LanguageCode code) { return {Specific{std::move(code)}}; }

  bool isAuto() const { return std::holds_alternative<Auto>(value); }
  // The fixed language, or none for auto.
  std::optional<LanguageCode> code() const;

  // {"auto":{}} or {"specific":{"_0":"en"}}.
  Json toJson() const;
  static Decoded<SourceLanguage> fromJson(const Json& value);

  bool operator==(const SourceLanguage&) const = default;
};

size_t qHash(const SourceLanguage& source, size_t seed = 0) noexcept;

struct LanguagePair {
  SourceLanguage source{};
  LanguageCode target{};

  // {"source":<SourceLanguage>,"target":"de"}; both required.
  Json toJson() const;
  static Decoded<LanguagePair> fromJson(const Json& value);

  bool operator==(const LanguagePair&) const = default;
};

size_t qHash(const LanguagePair& pair, size_t seed = 0) noexcept;

}  // namespace quor

template <>
struct std::hash<quor::LanguageCode> {
  size_t operator()(const quor::LanguageCode& v) const noexcept { return quor::qHash(v); }
};
template <>
struct std::hash<quor::SourceLanguage> {
  size_t operator()(const quor::SourceLanguage& v) const noexcept { return quor::qHash(v); }
};
template <>
struct std::hash<quor::LanguagePair> {
  size_t operator()(const quor::LanguagePair& v) const noexcept { return quor::qHash(v); }
};
