/*
 * Checks the short time shown in a chat list row and the choice of language for its label. The row
 * shows the clock time for today, a word for yesterday, day and month within the same year, and
 * the full date otherwise. Days are calendar days in the zone passed in, not spans of 24 hours,
 * which is why the cases sit around midnight, the turn of the year and a day whose midnight was
 * skipped. The helpers turn wall-clock strings into moments in a chosen zone, and the label tests
 * compare against texts read from the tables themselves.
 */
#include "QuorFeatures/assistant/views/chat_row_text.h"

#include "core/localization/localizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quor {
namespace {

using namespace AssistantChatRow;

// A marker for the table of cases, exchanged for the localized word once a localizer exists.
const QString kYesterday = QStringLiteral("<yesterday>");

QTimeZone zone(const char* id) { return QTimeZone(QByteArray(id)); }

// A wall-clock time in `tz`, "yyyy-MM-ddTHH:mm".
QDateTime local(const char* text, const QTimeZone& tz) {
  // Only the date and time digits are taken from the parsed value and then placed in `tz`. A wall
  // time that the zone skipped must come out invalid, which the Santiago check below relies on.
  const QDateTime naive = QDateTime::fromString(QLatin1String(text), Qt::ISODate);
  return QDateTime(naive.date(), naive.time(), tz);
}

std::int64_t ms(const char* text, const QTimeZone& tz) {
  return local(text, tz).toMSecsSinceEpoch();
}

TEST(ChatRowTimeText, FollowsTheCalendarDaysOfTheTimeZone) {
  const QTimeZone berlin = zone("Europe/Berlin");
  const QTimeZone tokyo = zone("Asia/Tokyo");
  const QTimeZone santiago = zone("America/Santiago");
  const QTimeZone utc = QTimeZone::utc();
  ASSERT_TRUE(berlin.isValid() && tokyo.isValid() && santiago.isValid());
  // In Santiago the clocks went from 23:59:59 on 7 September 2024 straight to 01:00.
  ASSERT_FALSE(local("2024-09-08T00:30", santiago).isValid());

  // 23:30 UTC on 4 July is already 08:30 on 5 July in Tokyo. Seen at 06:00 UTC on the 5th, the
  // same moment is therefore yesterday in UTC and today in Tokyo.
  const QDateTime instant =
      QDateTime::fromString(QStringLiteral("2025-07-04T23:30:00Z"), Qt::ISODate);
  const QDateTime later =
      QDateTime::fromString(QStringLiteral("2025-07-05T06:00:00Z"), Qt::ISODate);
  struct Case {
    const char* what;
    std::int64_t updatedAt;
    QDateTime now;
    QTimeZone tz;
    QString expected;
  };
  // Yesterday wins over the change of year: 31 December 2024 seen on 1 January 2025 gives the
  // word, not a full date. In the epoch rows `now` is in Berlin time while the zone is a fixed
  // offset: one hour east gives 1 January 1970, five hours west still 31 December 1969.
  const Case cases[] = {
      {"minutes ago", ms("2025-07-05T09:05", berlin), local("2025-07-05T09:12", berlin), berlin,
       QStringLiteral("09:05")},
      {"midnight today", ms("2025-07-05T00:00", berlin), local("2025-07-05T10:00", berlin), berlin,
       QStringLiteral("00:00")},
      {"a minute before midnight", ms("2025-07-04T23:59", berlin),
       local("2025-07-05T00:01", berlin), berlin, kYesterday},
      {"new year's eve on new year's day", ms("2024-12-31T18:00", berlin),
       local("2025-01-01T08:00", berlin), berlin, kYesterday},
      {"two days ago", ms("2025-07-03T12:00", berlin), local("2025-07-05T10:00", berlin), berlin,
       QStringLiteral("03/07")},
      {"an earlier year", ms("2024-07-05T12:00", berlin), local("2025-07-05T10:00", berlin), berlin,
       QStringLiteral("05/07/2024")},
      {"later this year", ms("2025-09-01T12:00", berlin), local("2025-07-05T10:00", berlin), berlin,
       QStringLiteral("01/09")},
      {"the epoch east of UTC", 0, local("2025-07-05T10:00", berlin), QTimeZone(3600),
       QStringLiteral("01/01/1970")},
      {"the epoch west of UTC", 0, local("2025-07-05T10:00", berlin), QTimeZone(-5 * 3600),
       QStringLiteral("31/12/1969")},
      {"one instant in UTC", instant.toMSecsSinceEpoch(), later, utc, kYesterday},
      {"the same instant in Tokyo", instant.toMSecsSinceEpoch(), later, tokyo,
       QStringLiteral("08:30")},
      {"the day that starts at 01:00", ms("2024-09-08T01:00", santiago),
       local("2024-09-08T10:00", santiago), santiago, QStringLiteral("01:00")},
      {"the evening before the skipped midnight", ms("2024-09-07T23:59", santiago),
       local("2024-09-08T01:00", santiago), santiago, kYesterday},
      {"the day that started at 01:00, seen the day after", ms("2024-09-08T01:00", santiago),
       local("2024-09-09T00:30", santiago), santiago, kYesterday},
      {"two days before, across the skipped midnight", ms("2024-09-07T23:59", santiago),
       local("2024-09-09T00:30", santiago), santiago, QStringLiteral("07/09")},
  };

  Localizer strings(QString::fromLatin1(Localizer::kEnglish));
  const QString yesterday = strings.text(QLatin1String(kYesterdayKey));
  // Makes sure a real text was found; otherwise the cases could pass by comparing one raw key with
  // another.
  ASSERT_NE(yesterday, QLatin1String(kYesterdayKey));
  for (const Case& c : cases) {
    const QString expected = c.expected == kYesterday ? yesterday : c.expected;
    EXPECT_EQ(timeText(c.updatedAt, c.now, c.tz, QLocale(QStringLiteral("en_GB")), strings),
              expected)
        << c.what;
  }
}

// Egyptian Arabic normally writes its own digits, so this fails if the locale is allowed to format
// the numbers. The year appears because the date lies in an earlier one.
TEST(ChatRowTimeText, DigitsStayAsciiWhateverTheRegion) {
  Localizer strings;
  const QTimeZone cairo = zone("Africa/Cairo");
  EXPECT_EQ(timeText(ms("2024-03-02T07:04", cairo), local("2025-07-05T10:00", cairo), cairo,
                     QLocale(QStringLiteral("ar_EG")), strings),
            QStringLiteral("02/03/2024"));
}

TEST(ChatRowTimeText, AlwaysGivesAText) {
  Localizer strings;
  const QDateTime now = QDateTime::fromString(QStringLiteral("2025-07-05T10:00:00Z"), Qt::ISODate);
  // The ends of the 64-bit range lie far beyond ordinary dates, so only a non-empty text is
  // required, not a particular wording.
  for (const std::int64_t extreme :
       {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()})
    EXPECT_FALSE(timeText(extreme, now, QTimeZone::utc(), QLocale(), strings).isEmpty());
}

TEST(ChatRowLocalizedLabel, TakesTheLocalesTableOrElseTheInterfaceLanguage) {
  Localizer strings(QString::fromLatin1(Localizer::kVietnamese));
  const QString key = QLatin1String(kYesterdayKey);
  const QString english = strings.textIn(QStringLiteral("en"), key);
  const QString vietnamese = strings.textIn(QStringLiteral("vi"), key);
  // If both tables held the same word, the checks below could not tell which one had answered.
  ASSERT_NE(english, vietnamese);

  EXPECT_EQ(localizedLabel(key, QLocale(QStringLiteral("en_US")), strings), english);
  EXPECT_EQ(localizedLabel(key, QLocale(QStringLiteral("vi_VN")), strings), vietnamese);
  // No French table, and the C locale names no language: the interface language answers.
  EXPECT_EQ(localizedLabel(key, QLocale(QStringLiteral("fr_FR")), strings), vietnamese);
  EXPECT_EQ(localizedLabel(key, QLocale::c(), strings), vietnamese);
  // The same French locale now gets the English word, which shows that the fallback follows the
  // current interface language and is not fixed.
  strings.setLanguage(QStringLiteral("en"));
  EXPECT_EQ(localizedLabel(key, QLocale(QStringLiteral("fr_FR")), strings), english);
}

}  // namespace
}  // namespace quor
