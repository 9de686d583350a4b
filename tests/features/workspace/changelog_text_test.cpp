/*
 * Checks the text made from changelog entries: the date in two styles and several locales, the
 * accessibility label, and the map that describes the whole changelog. All dates go in as midnight
 * UTC. The date test changes the time zone of the whole process and puts it back at the end, so
 * the tests after it run in the original zone.
 */
#include "QuorFeatures/workspace/settings/changelog_text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quor {
namespace {

// Midnight UTC is the hour at which a conversion to local time would show: 3 March 2026 at 00:00
// UTC is still 2 March, 16:00, in Los Angeles.
QDateTime midnightGMT(int year, int month, int day) {
  return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc());
}

// The day written in the changelog is the day shown, in whatever zone the user lives.
TEST(ChangelogText, DatesAreTheChangelogsDayInEveryTimeZone) {
  struct Case {
    const char* zone;
    const char* locale;
    ChangelogText::DateStyle style;
    const char* expected;
  };
  const Case cases[] = {
      {"America/Los_Angeles", "en_US", ChangelogText::DateStyle::abbreviated, "Mar 3, 2026"},
      {"Pacific/Kiritimati", "en_US", ChangelogText::DateStyle::abbreviated, "Mar 3, 2026"},
      {"America/Los_Angeles", "en_US", ChangelogText::DateStyle::full, "March 3, 2026"},
      {"Asia/Ho_Chi_Minh", "en_GB", ChangelogText::DateStyle::full, "3 March 2026"},
      {"Asia/Ho_Chi_Minh", "de_DE", ChangelogText::DateStyle::abbreviated, "03.03.2026"},
  };
  const char* saved = std::getenv("TZ");
  // The value is copied because setenv may invalidate the text that getenv pointed to; afterwards
  // `saved` only tells whether TZ was set at all.
  const std::string before = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    // The C library rereads TZ here, so the new zone applies to the next conversion.
    tzset();
    EXPECT_EQ(ChangelogText::date(midnightGMT(2026, 3, 3), c.style, QString::fromLatin1(c.locale)),
              QString::fromUtf8(c.expected))
        << c.zone << " " << c.locale;
  }
  // An unset TZ is not the same as an empty one, so it is removed again and not set to "".
  if (saved) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(ChangelogText, TheLabelNamesVersionAndLongDate) {
  const ChangelogEntry entry{QStringLiteral("2.4.0"), midnightGMT(2026, 1, 31), {"Faster"}};
  EXPECT_EQ(ChangelogText::accessibilityLabel(entry, QStringLiteral("en_US")),
            QStringLiteral("Version 2.4.0, January 31, 2026"));
}

// An unavailable changelog and an empty one both give an empty list; only the `unavailable` flag
// tells them apart.
TEST(ChangelogText, TheViewKeepsOrderAndTellsUnavailable) {
  const QVariantMap none = ChangelogText::view(ChangelogState::unavailable(), "en_US");
  EXPECT_TRUE(none.value("unavailable").toBool());
  EXPECT_TRUE(none.value("entries").toList().isEmpty());

  const QVariantMap empty = ChangelogText::view(ChangelogState::entries({}), "en_US");
  EXPECT_FALSE(empty.value("unavailable").toBool());
  EXPECT_TRUE(empty.value("entries").toList().isEmpty());

  // Markup in a change passes through unaltered. The `date` value has the abbreviated month, while
  // `label` spells it out.
  const QVariantMap two = ChangelogText::view(
      ChangelogState::entries({{"2.0", midnightGMT(2026, 2, 1), {"<b>new</b>", "b"}},
                               {"1.9", midnightGMT(2025, 12, 24), {"c"}}}),
      "en_US");
  const QVariantList entries = two.value("entries").toList();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].toMap().value("version"), "2.0");
  EXPECT_EQ(entries[0].toMap().value("date"), "Feb 1, 2026");
  EXPECT_EQ(entries[0].toMap().value("changes").toStringList(), QStringList({"<b>new</b>", "b"}));
  EXPECT_EQ(entries[1].toMap().value("label"), "Version 1.9, December 24, 2025");
}

}  // namespace
}  // namespace quor
