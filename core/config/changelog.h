#pragma once

// The release notes the application carries, validated all or nothing so that the user never
// sees a partial or garbled list.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace quor {

struct ChangelogEntry {
  QString version;  // as written in the file
  QDateTime date;   // midnight UTC of the given day
  QStringList changes;

  bool operator==(const ChangelogEntry&) const = default;
};

struct ChangelogState {
  struct Entries {
    QList<ChangelogEntry> list;
    bool operator==(const Entries&) const = default;
  };
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };

  std::variant<Entries, Unavailable> value = Unavailable{};

  static ChangelogState entries(QList<ChangelogEntry> list) { return {Entries{std::move(list)}}; }
  static ChangelogState unavailable() { return {Unavailable{}}; }

  bool isUnavailable() const { return std::holds_alternative<Unavailable>(value); }
  // The entries, or null when unavailable.
  const QList<ChangelogEntry>* entryList() const {
    const auto* e = std::get_if<Entries>(&value);
    return e ? &e->list : nullptr;
  }

  bool operator==(const ChangelogState&) const = default;
};

struct Changelog {
  static constexpr int shownCount = 10;

  // A record as read from the file.
  struct FileEntry {
    QString version;
    QString date;
    QStringList changes;
  };
  // A record that passed validation, with its position in the file.
  struct LoadedEntry {
    int index = 0;
    std::vector<std::int64_t> version;
    ChangelogEntry entry;
  };

  // The newest shownCount entries, newest first, or unavailable when the bytes are missing or
  // any record is bad. Pure.
  static ChangelogState load(const std::optional<QByteArray>& data);

  // The release notes built into the application (the resource ":/quor/changelog.json").
  static std::optional<QByteArray> bundledData();
};

}  // namespace quor
