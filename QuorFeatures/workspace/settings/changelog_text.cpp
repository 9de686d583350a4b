/*
 * Formats changelog entries for display through ICU, and builds the dialog's map from a changelog
 * state. The view uses the medium date for the visible text and the long one inside the spoken
 * label.
 */
#include "changelog_text.h"

#include <QVariantList>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace quor::ChangelogText {

namespace {

QString fromIcu(const icu::UnicodeString& s) {
  // Both sides hold UTF-16, so the units are copied as they are; the length is passed because the
  // buffer need not end in a null.
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

}  // namespace

QString date(const QDateTime& date, DateStyle style, const QString& locale) {
  if (!date.isValid()) return {};
  const icu::Locale icuLocale = locale.isEmpty()
                                    ? icu::Locale::getDefault()
                                    : icu::Locale::createFromName(locale.toUtf8().constData());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(
      style == DateStyle::abbreviated ? icu::DateFormat::kMedium : icu::DateFormat::kLong,
      icuLocale));
  if (!format) return {};
  // Without this, a release stamped 3 March 00:00 GMT would show as 2 March in New York.
  format->setTimeZone(*icu::TimeZone::getGMT());
  icu::UnicodeString out;
  format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
  return fromIcu(out);
}

// An invalid date adds nothing, leaving "Version 2.4.0, " with its comma.
QString accessibilityLabel(const ChangelogEntry& entry, const QString& locale) {
  return QStringLiteral("Version ") + entry.version + QStringLiteral(", ") +
         date(entry.date, DateStyle::full, locale);
}

QVariantMap view(const ChangelogState& state, const QString& locale) {
  QVariantList entries;
  // A state without a list still yields an "entries" member, only empty.
  if (const auto* list = state.entryList()) {
    for (const ChangelogEntry& entry : *list) {
      entries.append(QVariantMap{
          {QStringLiteral("version"), entry.version},
          {QStringLiteral("date"), date(entry.date, DateStyle::abbreviated, locale)},
          {QStringLiteral("label"), accessibilityLabel(entry, locale)},
          {QStringLiteral("changes"), entry.changes},
      });
    }
  }
  return {{QStringLiteral("unavailable"), state.isUnavailable()},
          {QStringLiteral("entries"), entries}};
}

}  // namespace quor::ChangelogText
