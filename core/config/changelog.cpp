/*
 * Parses release notes from JSON, checks every record and returns the newest ones in order.
 * Changelog::load passes the bytes through decodeFile for their shape, then through parseVersion
 * and parseDate for their content, sorts with newerFirst and cuts the list to shownCount. Checking
 * comes before the cut, so a bad record makes the result unavailable even if it would have been
 * too old to show.
 */
#include "core/config/changelog.h"

#include "core/json/json.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <limits>

namespace quor {
namespace {

constexpr char kBundledResource[] = ":/quor/changelog.json";

bool isAsciiDigits(QStringView s) {
  return !s.isEmpty() &&
         std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<std::vector<std::int64_t>> parseVersion(const QString& text) {
  std::vector<std::int64_t> out;
  // Empty parts are kept so that "1..2" or a trailing dot yields an empty piece, which
  // isAsciiDigits refuses.
  for (const auto piece : QStringView(text).split(u'.', Qt::KeepEmptyParts)) {
    if (!isAsciiDigits(piece)) return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : piece) {
      const int digit = c.unicode() - u'0';
      // Tests for overflow before the multiplication; a piece too large for 64 bits makes the
      // whole version invalid.
      if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
    out.push_back(value);
  }
  return out;
}

std::optional<QDateTime> parseDate(const QString& text) {
  const auto pieces = QStringView(text).split(u'-', Qt::KeepEmptyParts);
  // The widths are fixed, so "2024-1-05" is refused even though its numbers form a real date.
  if (pieces.size() != 3 || pieces[0].size() != 4 || pieces[1].size() != 2 ||
      pieces[2].size() != 2) {
    return std::nullopt;
  }
  for (const auto p : pieces) {
    if (!isAsciiDigits(p)) return std::nullopt;
  }
  const int year = pieces[0].toInt();
  const int month = pieces[1].toInt();
  const int day = pieces[2].toInt();
  // QDate refuses what the calendar would roll over (month 13, 30 February); year 0 does not
  // exist in the Gregorian calendar.
  const QDate date(year, month, day);
  if (!date.isValid() || date.year() != year || date.month() != month || date.day() != day) {
    return std::nullopt;
  }
  return QDateTime(date, QTime(0, 0), Qt::UTC);
}

std::optional<std::vector<Changelog::FileEntry>> decodeFile(const QByteArray& bytes) {
  const auto doc = json::parse(bytes);
  if (!doc || !doc->is_array()) return std::nullopt;
  std::vector<Changelog::FileEntry> out;
  for (const Json& record : *doc) {
    if (!record.is_object()) return std::nullopt;
    auto version = json::requireString(record, "version");
    auto date = json::requireString(record, "date");
    const Json* changes = json::member(record, "changes");
    if (!version || !date || !changes || !changes->is_array()) return std::nullopt;
    Changelog::FileEntry entry{*version, *date, {}};
    for (const Json& change : *changes) {
      if (!change.is_string()) return std::nullopt;
      entry.changes.append(json::toQString(change));
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// Newest first: a larger number at the first differing position, else the longer version,
// else file order.
bool newerFirst(const Changelog::LoadedEntry& a, const Changelog::LoadedEntry& b) {
  // std::sort is not stable, so equal versions need the file position to keep a definite order.
  if (a.version == b.version) return a.index < b.index;
  const std::size_t n = std::min(a.version.size(), b.version.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a.version[i] != b.version[i]) return a.version[i] > b.version[i];
  }
  // Reached when one version is a prefix of the other: 1.2.0 sorts before 1.2, so missing
  // positions do not count as zero. Numeric comparison above puts 1.10 ahead of 1.9.
  return a.version.size() > b.version.size();
}

}  // namespace

ChangelogState Changelog::load(const std::optional<QByteArray>& data) {
  if (!data) return ChangelogState::unavailable();
  const auto file = decodeFile(*data);
  if (!file) return ChangelogState::unavailable();

  std::vector<LoadedEntry> loaded;
  loaded.reserve(file->size());
  int index = 0;
  for (const FileEntry& record : *file) {
    auto version = parseVersion(record.version);
    if (!version) return ChangelogState::unavailable();
    auto date = parseDate(record.date);
    if (!date) return ChangelogState::unavailable();
    // A record without changes, or with an empty string among them, counts as bad just like a
    // wrong date.
    if (record.changes.isEmpty() || std::any_of(record.changes.begin(), record.changes.end(),
                                                [](const QString& c) { return c.isEmpty(); })) {
      return ChangelogState::unavailable();
    }
    // The parsed numbers serve for sorting alone; the entry keeps the version text as the file
    // spells it.
    loaded.push_back({index++, std::move(*version), {record.version, *date, record.changes}});
  }

  std::sort(loaded.begin(), loaded.end(), newerFirst);
  QList<ChangelogEntry> shown;
  for (std::size_t i = 0; i < loaded.size() && i < static_cast<std::size_t>(shownCount); ++i) {
    shown.append(loaded[i].entry);
  }
  // An empty JSON array arrives here too and gives an empty list of entries, which is distinct
  // from unavailable.
  return ChangelogState::entries(std::move(shown));
}

std::optional<QByteArray> Changelog::bundledData() {
  QFile file(QString::fromLatin1(kBundledResource));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace quor
