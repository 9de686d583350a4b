#pragma once

// Texts about the account: the deletion date, the version label, initials, a display name, and
// the support mail link.

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <optional>

namespace quor {

struct AccountFormatting {
  // The backend's ISO 8601 time ("2025-03-05T14:30:00Z", "+0100" offsets, no fractions) as a
  // long date and short time in the zone and locale; none when it is not such a time.
  static std::optional<QString> formattedDate(const QString& text, const QTimeZone& timeZone,
                                              const QLocale& locale);
  static QString versionText(const QString& appVersion, const QString& buildNumber);
  static std::optional<QString> initials(const std::optional<QString>& displayName,
                                         const std::optional<QString>& email,
                                         const QLocale& locale);
  static std::optional<QString> name(const std::optional<QString>& displayName,
                                     const std::optional<QString>& email);
  static QString supportEmail();
  static QUrl supportMailURL();
  // The title bar's and the account page's avatar letter: the first character, upper-cased, of
  // the trimmed display name, else of the trimmed e-mail address.
  static std::optional<QString> accountInitial(const std::optional<QString>& displayName,
                                               const std::optional<QString>& email);
};

}  // namespace quor
