#pragma once

// Names the assistant gives: a new chat's title from its first question, a meeting chat's title
// from the time it was opened, and the short name of a model identifier.
//
//   conversation.title = AssistantPolicy::title(question);  // at most 60 characters
//   AssistantPolicy::meetingTitle(now, u"vi"_s, QTimeZone::systemTimeZone(), localizer);
//   // "… · 07/03/2025 09:05"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>

namespace quor {

class Localizer;

namespace AssistantPolicy {

// Longest title, in user-perceived characters (grapheme clusters).
inline constexpr qsizetype kTitleLength = 60;
inline constexpr auto kMeetingTitleKey = "assistant.meeting.title %@";
// Used when the language's table has no text for the key.
inline constexpr auto kMeetingTitleFallback = "Face-to-face · %@";

// Whitespace runs (Unicode White_Space, line breaks included) become one space, the ends are
// dropped, and a longer result ends with its last word that fits in 60 characters (a first word
// longer than that is cut after 60), without an ellipsis.
QString title(QStringView firstQuestion);

// "vi…" languages get the fixed "dd/MM/yyyy HH:mm" date, every other language the English short
// numeric date and time; both in `timeZone` on the Gregorian calendar. The template comes from
// the "vi" or the "en" table of `strings`.
QString meetingTitle(const QDateTime& createdAt, const QString& language, const QTimeZone& timeZone,
                     const Localizer& strings);

// The date parts of meetingTitle, for callers and tests that need them alone.
QString vietnameseMeetingDate(const QDateTime& createdAt, const QTimeZone& timeZone);
QString englishMeetingDate(const QDateTime& createdAt, const QTimeZone& timeZone);

// The text after the identifier's last slash, or the identifier when it has none.
QString displayName(QStringView modelIdentifier);

}  // namespace AssistantPolicy
}  // namespace quor
