#pragma once

// The backend's catalogue of built-in presets: its tolerant reader, the cache document the
// application keeps, lookups by mode and id, and the choice of a localised name.

#include "core/context/context_preset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quor {

struct PresetCatalog {
  static constexpr qsizetype maxBytes = 65536;
  static constexpr qsizetype maxPresets = 100;
  static constexpr qsizetype maxIDLength = 40;
  static constexpr qsizetype nameLength = 60;

  // What the application writes to its cache file.
  struct Cache {
    QString version{};
    QDateTime fetchedAt{};
    QList<BuiltinPreset> presets{};

    // "fetchedAt" as fractional seconds since 1970.
    Json toJson() const;
  };

  QString version{};
  QList<BuiltinPreset> presets{};

  // Reads a catalogue or cache document. Bad entries are skipped; none only when the document
  // is too large, not a JSON object, or lacks a version or the presets array.
  static std::optional<PresetCatalog> decode(QByteArrayView bytes);
  // The cache document; it reads back through decode while it stays within maxBytes.
  QByteArray cacheData(const QDateTime& fetchedAt) const;
  // The time stamp stored in a cache document, or none.
  static std::optional<QDateTime> fetchedAt(QByteArrayView inCache);

  // The presets offered in `mode`, in catalogue order.
  QList<BuiltinPreset> presetsFor(ContextMode mode) const;
  // The first preset with exactly this id.
  std::optional<BuiltinPreset> preset(QStringView id) const;

  // 1 to 40 of "a"-"z", "0"-"9" and "-".
  static bool isValidID(QStringView id);
  // The name for `language`: exact tag, then its primary subtag, then English, then "".
  // Tags compare trimmed, lower-cased and with "_" read as "-".
  static QString displayName(const QMap<QString, QString>& names, QStringView language);
  // The tag under which preset names are looked up: the first preferred language whose primary
  // subtag is the interface language (as the user wrote it), else the interface language.
  static QString uiTag(QStringView appLanguage, const QStringList& preferredLanguages);

  bool operator==(const PresetCatalog&) const = default;
};

}  // namespace quor
