#pragma once

// The changelog dialog's texts: each release's date in the user's locale and calendar, in GMT,
// so the day shown is the day the changelog names whatever the user's time zone.

#include "core/config/changelog.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace quor::ChangelogText {

enum class DateStyle { abbreviated, full };

// `locale` is an ICU locale name ("en_US", "vi", "de@calendar=buddhist"); empty: the process's.
QString date(const QDateTime& date, DateStyle style, const QString& locale = {});
// "Version 2.4.0, 3 March 2026": the date in the long style; the other words are fixed.
QString accessibilityLabel(const ChangelogEntry& entry, const QString& locale = {});
// The dialog's view of a state: "unavailable" (Boolean) and "entries", each with "version",
// "date", "label" and "changes", in the state's order.
QVariantMap view(const ChangelogState& state, const QString& locale = {});

}  // namespace quor::ChangelogText
