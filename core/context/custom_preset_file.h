#pragma once

// The rules for the user's own presets: limits of the editing form and the store, new ids, name
// comparison, list order and updates, terms normalisation, and the file they are kept in.

#include "core/context/context_preset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace quor::CustomPresetFile {

inline constexpr qsizetype maxPresets = 50;
inline constexpr qsizetype nameLimit = 60;
inline constexpr qsizetype fieldLimit = 200;
inline constexpr qsizetype termsInputLimit = 2000;
inline constexpr qsizetype termCount = 40;
inline constexpr qsizetype termLimit = 80;
inline constexpr qsizetype maxIDLength = 128;

// The file document.
struct Envelope {
  static constexpr int currentVersion = 1;
  int version = currentVersion;
  QString exportedAt{};  // ISO 8601, UTC, milliseconds
  QList<CustomPreset> contexts{};

  Json toJson() const;
};

// The envelope with `now` as its export time and the presets newest first.
QByteArray encode(const QList<CustomPreset>& presets, const QDateTime& now);
// Reads an envelope or a bare array of presets, newest first. Entries without a usable name are
// skipped, bad ids get a fresh one from makeID, a bad "savedAt" becomes `now`. Unusable input
// gives the empty list.
QList<CustomPreset> decode(QByteArrayView bytes, const QDateTime& now,
                           const std::function<QString()>& makeID);
// The same, but none for unusable input (not JSON, neither an envelope nor an array), so a
// damaged file can be told from an empty one.
std::optional<QList<CustomPreset>> decodeIfUsable(QByteArrayView bytes, const QDateTime& now,
                                                  const std::function<QString()>& makeID);

// "ctx-<milliseconds since 1970>-<6 random characters of a-z0-9>".
QString makeID(const QDateTime& now);

// Whether another preset (not the one with id `excluding`) has this name, compared trimmed and
// lower-cased.
bool isDuplicateName(QStringView name, const QList<CustomPreset>& in,
                     const std::optional<QString>& excluding = std::nullopt);

// Replaces every preset with the same id, then orders the list; among equal save times the
// upserted preset comes last.
QList<CustomPreset> upsert(const CustomPreset& preset, QList<CustomPreset> into);
// The list without the presets with this id.
QList<CustomPreset> remove(QStringView id, QList<CustomPreset> from);
// Newest save first; equal save times keep their order.
QList<CustomPreset> ordered(QList<CustomPreset> presets);

// Comma-separated terms trimmed, empties dropped, at most termCount of at most termLimit
// scalars, joined with ", ".
QString normalizedTerms(QStringView text);
// Whole characters from the start within `toScalars` scalars.
QString clamp(QStringView text, qsizetype toScalars);

// 1 to 128 scalars, none of them white space or a control character.
bool isValidID(QStringView id);

}  // namespace quor::CustomPresetFile
