#pragma once

// The texts of one row of the assistant's chat list that are more than a lookup: the relative
// time of a conversation's last update, and the localised labels that time falls back on.
//
//   row.time = AssistantChatRow::timeText(summary.updatedAt, QDateTime::currentDateTimeUtc(),
//                                         QTimeZone::systemTimeZone(), QLocale(), localizer);
//   // "09:05" today, "Yesterday", "03/07" this year, "03/07/2024" before
//
// Days and years are those of the Gregorian calendar in the time zone passed in; digits and
// separators are fixed whatever the user's region.

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <cstdint>

namespace quor {

class Localizer;

namespace AssistantChatRow {

inline constexpr auto kYesterdayKey = "desktop.assistant.yesterday";
inline constexpr auto kTodayPattern = "HH:mm";
inline constexpr auto kThisYearPattern = "dd/MM";
inline constexpr auto kOtherYearPattern = "dd/MM/yyyy";

// `updatedAt` is in milliseconds since 1970 (UTC).
QString timeText(std::int64_t updatedAt, const QDateTime& now, const QTimeZone& timeZone,
                 const QLocale& locale, const Localizer& strings);

// `date` in `timeZone`, written with `pattern` in posixLocale().
QString formatDate(const QDateTime& date, const QString& pattern, const QTimeZone& timeZone);

// The key's text in the table of `locale`'s language when there is one, otherwise in the
// current interface language.
QString localizedLabel(const QString& key, const QLocale& locale, const Localizer& strings);

// The fixed formatting locale (ASCII digits, no regional conventions).
const QLocale& posixLocale();

}  // namespace AssistantChatRow

// AssistantChatRow::timeText for the views: the system's time zone and locale.
class ChatRowText : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AssistantChatRowText)
  QML_SINGLETON

 public:
  using QObject::QObject;

  // `localizer` is the application's Localizer.
  Q_INVOKABLE QString timeText(qint64 updatedAt, const QDateTime& now, QObject* localizer) const;
};

}  // namespace quor
