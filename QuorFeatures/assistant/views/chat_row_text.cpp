/*
 * Turns a conversation's timestamp into the short time shown in its chat row. The day of the
 * update and the current day are both taken in one time zone and compared, which selects a clock
 * time, a translated label or a date. Views enter through ChatRowText, which adds the system's
 * zone and locale.
 */
#include "QuorFeatures/assistant/views/chat_row_text.h"

#include "core/localization/localizer.h"

namespace quor {
namespace AssistantChatRow {

QString timeText(std::int64_t updatedAt, const QDateTime& now, const QTimeZone& timeZone,
                 const QLocale& locale, const Localizer& strings) {
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(updatedAt, timeZone);
  const QDate day = date.date();
  const QDate today = now.toTimeZone(timeZone).date();
  if (day == today) return formatDate(date, QLatin1String(kTodayPattern), timeZone);
  // Calendar days, not 24 hours back: a day can be 23 or 25 hours long, and where the clocks
  // skip midnight today starts at 01:00.
  if (today.isValid() && day == today.addDays(-1))
    return localizedLabel(QLatin1String(kYesterdayKey), locale, strings);
  // Days after today also end here, so tomorrow shows as day and month. Seen on 1 January, 30
  // December gets its year, while 31 December was already caught as yesterday.
  const bool sameYear = day.year() == today.year();
  return formatDate(date, QLatin1String(sameYear ? kThisYearPattern : kOtherYearPattern), timeZone);
}

QString formatDate(const QDateTime& date, const QString& pattern, const QTimeZone& timeZone) {
  return posixLocale().toString(date.toTimeZone(timeZone), pattern);
}

QString localizedLabel(const QString& key, const QLocale& locale, const Localizer& strings) {
  const QLocale::Language language = locale.language();
  // These two values name no real language, so they go straight to the interface language.
  if (language != QLocale::C && language != QLocale::AnyLanguage) {
    // The code carries no region, so Austrian and Swiss German both look up "de".
    const QString code = QLocale::languageToCode(language);
    if (Localizer::supportedLanguages().contains(code)) return strings.textIn(code, key);
  }
  return strings.text(key);
}

const QLocale& posixLocale() {
  static const QLocale locale = QLocale::c();
  return locale;
}

}  // namespace AssistantChatRow

QString ChatRowText::timeText(qint64 updatedAt, const QDateTime& now, QObject* localizer) const {
  if (const auto* strings = qobject_cast<const Localizer*>(localizer))
    return AssistantChatRow::timeText(updatedAt, now, QTimeZone::systemTimeZone(), QLocale(),
                                      *strings);
  // Without the application's tables the yesterday text comes from the bundled ones.
  const Localizer bundled;
  return AssistantChatRow::timeText(updatedAt, now, QTimeZone::systemTimeZone(), QLocale(),
                                    bundled);
}

}  // namespace quor
