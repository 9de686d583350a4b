/*
 * Checks how Changelog turns raw JSON bytes into a ChangelogState, which is either unavailable or
 * holds a list of entries. The helpers build input from the inside out: record makes one JSON
 * object, file joins objects into an array, and load reads the bytes. versions then flattens a
 * state to its version strings so that order can be compared in one step. A bad record makes the
 * whole state unavailable instead of being dropped.
 */
#include "core/config/changelog.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace quor {
namespace {

// version and date go between quotes without escaping, while changes is pasted as raw JSON, so a
// caller passes a complete array such as ["a"].
QByteArray record(const QString& version, const QString& date = "2024-01-15",
                  const QString& changes = R"(["Fixed it."])") {
  return QStringLiteral(R"({"version":"%1","date":"%2","changes":%3})")
      .arg(version, date, changes)
      .toUtf8();
}

QByteArray file(const QList<QByteArray>& records) { return "[" + records.join(',') + "]"; }

// Gives an empty list both for a state without entries and for an unavailable one, so it cannot
// tell the two apart.
QStringList versions(const ChangelogState& state) {
  QStringList out;
  if (const auto* list = state.entryList()) {
    for (const auto& e : *list) out << e.version;
  }
  return out;
}

TEST(Changelog, MissingOrEmpty) {
  EXPECT_TRUE(Changelog::load(std::nullopt).isUnavailable());
  // An empty array is a valid file with nothing in it, unlike absent data, which is unavailable.
  EXPECT_EQ(Changelog::load(QByteArray("[]")), ChangelogState::entries({}));
  for (const char* bad : {"", "{}", "[1]", "not json", R"([{"version":"1.0","date":"2024-01-15"}])",
                          R"([{"version":1,"date":"2024-01-15","changes":["a"]}])",
                          R"([{"version":"1.0","date":"2024-01-15","changes":"a"}])",
                          R"([{"version":"1.0","date":"2024-01-15","changes":[1]}])"}) {
    EXPECT_TRUE(Changelog::load(QByteArray(bad)).isUnavailable()) << bad;
  }
}

TEST(Changelog, ReadsAnEntry) {
  const auto state = Changelog::load(
      file({R"({"version":"1.4.2","date":"2024-02-29","changes":["A"," "],"extra":true})"}));
  ASSERT_FALSE(state.isUnavailable());
  const ChangelogEntry expected{
      "1.4.2", QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC), {"A", " "}};
  EXPECT_EQ(*state.entryList(), QList<ChangelogEntry>{expected});
  EXPECT_EQ(state.entryList()->front().date.toString(Qt::ISODate), "2024-02-29T00:00:00Z");
}

TEST(Changelog, OneBadRecordSpoilsTheFile) {
  struct Case {
    const char* what;
    QByteArray bad;
  };
  const Case cases[] = {
      {"doubled dot", record("1..2")},
      {"leading dot", record(".1")},
      {"trailing dot", record("1.")},
      {"empty version", record("")},
      {"letter", record("1.2a")},
      {"sign", record("+1.2")},
      {"space", record("1. 2")},
      {"non-ASCII digit", record("1.\u0662")},
      {"beyond 64 bits", record("1.99999999999999999999")},
      {"common year leap day", record("1.0", "2023-02-29")},
      {"30 February", record("1.0", "2024-02-30")},
      {"month 13", record("1.0", "2024-13-01")},
      {"month 00", record("1.0", "2024-00-10")},
      {"day 00", record("1.0", "2024-01-00")},
      {"day past month end", record("1.0", "2024-04-31")},
      {"year 0000", record("1.0", "0000-01-01")},
      {"one-digit month", record("1.0", "2024-1-15")},
      {"other separator", record("1.0", "2024/01/15")},
      {"time part", record("1.0", "2024-01-15T00:00:00Z")},
      {"signed piece", record("1.0", "2024-+1-15")},
      {"no changes", record("1.0", "2024-01-15", "[]")},
      {"empty change", record("1.0", "2024-01-15", R"(["ok",""])")},
  };
  // The good 2.0 record comes first, so an unavailable result shows that the bad record was not
  // merely skipped.
  for (const auto& c : cases) {
    EXPECT_TRUE(Changelog::load(file({record("2.0"), c.bad})).isUnavailable()) << c.what;
  }
}

TEST(Changelog, NewestFirstByNumericVersionThenFileOrder) {
  const auto state = Changelog::load(file({
      record("1.9"),
      record("2.0"),
      record("1.02", "2024-01-01", R"(["first 1.2"])"),
      record("2.0.0"),
      record("1.10"),
      record("2.0.1"),
      record("1.2", "2024-01-02", R"(["second 1.2"])"),
  }));
  // Pieces compare as numbers, so 1.10 beats 1.9. 1.02 and 1.2 are equal and stay in file order,
  // while 2.0.0 ranks above 2.0 although it comes later in the file.
  EXPECT_EQ(versions(state), (QStringList{"2.0.1", "2.0.0", "2.0", "1.10", "1.9", "1.02", "1.2"}));
}

TEST(Changelog, ShowsTheTenNewest) {
  QList<QByteArray> records;
  for (int i = 1; i <= 12; ++i) records << record(QStringLiteral("1.%1").arg(i));
  const auto state = Changelog::load(file(records));
  ASSERT_FALSE(state.isUnavailable());
  EXPECT_EQ(state.entryList()->size(), Changelog::shownCount);
  EXPECT_EQ(versions(state).front(), "1.12");
  // Versions 1.1 to 1.12 go in oldest first; keeping ten leaves 1.12 down to 1.3.
  EXPECT_EQ(versions(state).back(), "1.3");
}

TEST(Changelog, DateIsMidnightUtcWhateverTheLocalZone) {
  // A zone far ahead of UTC exposes a date read as local midnight, which would fall on an earlier
  // instant.
  qputenv("TZ", "Pacific/Kiritimati");
  const auto state = Changelog::load(file({record("1.0", "2024-03-10")}));
  qunsetenv("TZ");
  ASSERT_FALSE(state.isUnavailable());
  EXPECT_EQ(state.entryList()->front().date.toSecsSinceEpoch(), 1710028800);
}

TEST(Changelog, BundledNotesAreValid) {
  const auto data = Changelog::bundledData();
  ASSERT_TRUE(data);
  const auto state = Changelog::load(data);
  ASSERT_FALSE(state.isUnavailable());
  EXPECT_FALSE(state.entryList()->isEmpty());
  // Pins the newest bundled version, so adding a newer entry to the notes means changing this line
  // too.
  EXPECT_EQ(state.entryList()->front().version, "0.1.0");
}

}  // namespace
}  // namespace quor
