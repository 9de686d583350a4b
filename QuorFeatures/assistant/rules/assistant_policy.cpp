/*
 * Derives display names from a question, a time or a model identifier, with no state beyond one
 * constant locale. Titles are built in two passes, first normalising whitespace and then cutting
 * by grapheme cluster. Meeting titles pick a language table and date style together, format the
 * date, and put it into the localized template or the built-in fallback.
 */
#include "QuorFeatures/assistant/rules/assistant_policy.h"

#include "core/localization/localizer.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace quor::AssistantPolicy {
namespace {

// Qt and ICU both hold UTF-16, so the code units pass across unchanged; the explicit length here
// and in `fromIcu` means no terminator is relied on.
icu::UnicodeString toIcu(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                            static_cast<int32_t>(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

const icu::Locale& englishLocale() {
  static const icu::Locale locale("en");
  return locale;
}

}  // namespace

QString title(QStringView firstQuestion) {
  QString joined;
  joined.reserve(firstQuestion.size());
  bool pendingSpace = false;
  for (qsizetype i = 0; i < firstQuestion.size();) {
    const qsizetype start = i;
    char32_t c = firstQuestion[i].unicode();
    // A valid pair is read as one code point and copied whole; a lone surrogate is kept as a
    // single unit.
    if (QChar::isHighSurrogate(c) && i + 1 < firstQuestion.size() &&
        firstQuestion[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(firstQuestion[i], firstQuestion[i + 1]);
      i += 2;
    } else {
      i += 1;
    }
    if (isWhiteSpace(c)) {
      // A space is only noted here and written before the next visible character, which drops
      // leading and trailing runs: "  a \n b " becomes "a b".
      pendingSpace = !joined.isEmpty();
      continue;
    }
    if (pendingSpace) joined += QLatin1Char(' ');
    pendingSpace = false;
    joined += firstQuestion.mid(start, i - start);
  }
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, joined);
  qsizetype count = 0;
  while (graphemes.toNextBoundary() >= 0) {
    if (++count == kTitleLength) {
      // With plain letters `end` is 60. If the word crossing it starts at index 55, the space is
      // at 54 and the title keeps the first 54 characters. `joined` never starts with a space, so
      // `space > 0` fails only when there is none.
      const qsizetype end = graphemes.position();
      if (end == joined.size() || joined[end] == QLatin1Char(' ')) return joined.left(end);
      // A cut word reads as another word ("gramm"): the title ends with the last whole one,
      // unless the first word alone is longer than a title.
      const qsizetype space = joined.lastIndexOf(QLatin1Char(' '), end - 1);
      return joined.left(space > 0 ? space : end);
    }
  }
  return joined;
}

QString vietnameseMeetingDate(const QDateTime& createdAt, const QTimeZone& timeZone) {
  // QDate is proleptic Gregorian, so no locale or calendar object is involved.
  const QDateTime local = createdAt.toTimeZone(timeZone);
  const QDate d = local.date();
  const QTime t = local.time();
  return QString::asprintf("%02d/%02d/%d %02d:%02d", d.day(), d.month(), d.year(), t.hour(),
                           t.minute());
}

QString englishMeetingDate(const QDateTime& createdAt, const QTimeZone& timeZone) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kShort, icu::DateFormat::kShort, englishLocale()));
  if (!format) return createdAt.toTimeZone(timeZone).toString(Qt::ISODate);
  UErrorCode status = U_ZERO_ERROR;
  auto* calendar = new icu::GregorianCalendar(englishLocale(), status);
  if (U_SUCCESS(status)) {
    // The format owns the calendar from here on. The time zone must be set afterwards, because it
    // is stored in the calendar and a replacement would bring the default zone.
    format->adoptCalendar(calendar);
  } else {
    delete calendar;
  }
  format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(timeZone.id()))));
  icu::UnicodeString out;
  format->format(static_cast<UDate>(createdAt.toMSecsSinceEpoch()), out);
  return fromIcu(out);
}

QString meetingTitle(const QDateTime& createdAt, const QString& language, const QTimeZone& timeZone,
                     const Localizer& strings) {
  const bool vietnamese = language.startsWith(QLatin1String(Localizer::kVietnamese));
  const QString date = vietnamese ? vietnameseMeetingDate(createdAt, timeZone)
                                  : englishMeetingDate(createdAt, timeZone);
  const QString folder = QLatin1String(vietnamese ? Localizer::kVietnamese : Localizer::kEnglish);
  const QString key = QString::fromUtf8(kMeetingTitleKey);
  if (strings.hasKey(folder, key)) {
    const QString pattern = strings.textIn(folder, key);
    // A text equal to the key itself counts as missing and leads to the fallback.
    if (pattern != key) return Localizer::substitute(pattern, {date});
  }
  QString fallback = QString::fromUtf8(kMeetingTitleFallback);
  return fallback.replace(QLatin1String("%@"), date);
}

QString displayName(QStringView modelIdentifier) {
  // "a/b/c" gives "c"; an identifier ending in a slash gives an empty name.
  const qsizetype slash = modelIdentifier.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return modelIdentifier.toString();
  return modelIdentifier.mid(slash + 1).toString();
}

}  // namespace quor::AssistantPolicy
