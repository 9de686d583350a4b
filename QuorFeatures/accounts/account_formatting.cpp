/*
 * Turns account data into display text: a date, a version label, initials, a name and a mail link.
 * Text is cut by user-perceived character and trimmed with trimmedWhitespace from the auth forms.
 * Where nothing can be shown, the functions that return an optional give none instead of a
 * placeholder, so the caller picks the fallback. ICU does the date work, with two small converters
 * carrying strings between Qt and ICU.
 */
#include "QuorFeatures/accounts/account_formatting.h"

#include "QuorFeatures/accounts/auth_forms.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace quor {
namespace {

#ifndef QUOR_SUPPORT_EMAIL
// A build may define its own value; it must be a string literal, because supportEmail() wraps it
// in QStringLiteral.
#define QUOR_SUPPORT_EMAIL "support@quortech.io"
#endif

// Both sides hold UTF-16, so the units are copied as they are, with no re-encoding.
icu::UnicodeString toIcu(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                            static_cast<int32_t>(s.size()));
}

// The ICU buffer need not end in a null, so the length is passed along.
QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

QString firstGrapheme(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const auto end = finder.toNextBoundary();
  return end > 0 ? text.left(end) : QString();
}

}  // namespace

std::optional<QString> AccountFormatting::formattedDate(const QString& text,
                                                        const QTimeZone& timeZone,
                                                        const QLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  // yyyy-MM-ddTHH:mm:ss with a zone written without a colon ("Z" or "+0100").
  icu::SimpleDateFormat parser(icu::UnicodeString("yyyy-MM-dd'T'HH:mm:ssZ"), icu::Locale::getRoot(),
                               status);
  if (U_FAILURE(status)) return std::nullopt;
  // The pattern fixes the digit counts before ICU parses, so a fraction, a colon in the offset or
  // a one-digit month is refused here.
  static const QRegularExpression shape(
      QStringLiteral(R"(\A\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{4})\z)"));
  if (!shape.match(text).hasMatch()) return std::nullopt;
  // Without this, an impossible date such as February 30 would roll over into March instead of
  // failing.
  parser.setLenient(false);
  parser.setTimeZone(*icu::TimeZone::getGMT());
  icu::ParsePosition position(0);
  const UDate instant = parser.parse(toIcu(text), position);
  // The parse must consume the whole text; a stop part-way counts as a failure.
  if (position.getIndex() != text.size() || position.getErrorIndex() >= 0) return std::nullopt;
  const icu::Locale icuLocale(locale.name().toUtf8().constData());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kLong, icu::DateFormat::kShort, icuLocale));
  if (!format) return std::nullopt;
  // The formatter takes ownership of the zone, so it is not deleted here.
  format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(timeZone.id()))));
  icu::UnicodeString out;
  format->format(instant, out);
  return fromIcu(out);
}

// "1.2.0" and "45" give "1.2.0 (45)".
QString AccountFormatting::versionText(const QString& appVersion, const QString& buildNumber) {
  return appVersion + QStringLiteral(" (") + buildNumber + QStringLiteral(")");
}

// Takes the first character of the first and last words: "Ada King Lovelace" gives "AL", "Ada"
// gives "A". The e-mail address is used only when the name has no words, and then supplies one
// character.
std::optional<QString> AccountFormatting::initials(const std::optional<QString>& displayName,
                                                   const std::optional<QString>& email,
                                                   const QLocale& locale) {
  QStringList words;
  QString word;
  // Walking code points rather than UTF-16 units keeps surrogate pairs whole.
  for (const uint code : displayName.value_or(QString()).toUcs4()) {
    const char32_t c = code;
    if (u_isUWhiteSpace(static_cast<UChar32>(c))) {
      // The test stops leading or repeated white space from adding empty words.
      if (!word.isEmpty()) words << word;
      word.clear();
    } else {
      word += QString::fromUcs4(&c, 1);
    }
  }
  if (!word.isEmpty()) words << word;
  QString letters;
  if (!words.isEmpty()) {
    letters = firstGrapheme(words.first());
    if (words.size() >= 2) letters += firstGrapheme(words.last());
  } else {
    letters = firstGrapheme(trimmedWhitespace(email.value_or(QString())));
    if (letters.isEmpty()) return std::nullopt;
  }
  // The locale matters: in Turkish, "i" becomes a dotted capital.
  return locale.toUpper(letters);
}

// Falls back from the trimmed display name to the address up to its first "@". An address without
// "@" is used whole.
std::optional<QString> AccountFormatting::name(const std::optional<QString>& displayName,
                                               const std::optional<QString>& email) {
  const QString trimmed = trimmedWhitespace(displayName.value_or(QString()));
  if (!trimmed.isEmpty()) return trimmed;
  if (!email || email->isEmpty()) return std::nullopt;
  const auto at = email->indexOf(QLatin1Char('@'));
  QString part = at < 0 ? *email : email->left(at);
  // With nothing before the "@", the rest is used: "@ada" gives "ada", and a lone "@" gives none.
  if (at == 0) part = email->mid(1);
  if (part.isEmpty()) return std::nullopt;
  return part;
}

QString AccountFormatting::supportEmail() { return QStringLiteral(QUOR_SUPPORT_EMAIL); }

QUrl AccountFormatting::supportMailURL() {
  return QUrl(QStringLiteral("mailto:") + supportEmail());
}

std::optional<QString> AccountFormatting::accountInitial(const std::optional<QString>& displayName,
                                                         const std::optional<QString>& email) {
  QString chosen = trimmedWhitespace(displayName.value_or(QString()));
  if (chosen.isEmpty()) chosen = trimmedWhitespace(email.value_or(QString()));
  if (chosen.isEmpty()) return std::nullopt;
  // Upper-cases without a locale, unlike initials().
  return firstGrapheme(chosen).toUpper();
}

}  // namespace quor
