#pragma once

// Context presets: the catalogue's built-in presets and the user's own, the common shape the
// interface and the context builder see, the id under which settings remember a choice, and the
// manual context built from a preset.

#include "core/context/soniox_context.h"
#include "core/json/json.h"
#include "core/session/enum_text.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <variant>

namespace quor {

// Where a preset is offered.
enum class ContextMode { meeting, entertainment };
inline constexpr std::array<ContextMode, 2> kContextModes = {ContextMode::meeting,
                                                             ContextMode::entertainment};
QString toString(ContextMode mode);
template <>
std::optional<ContextMode> fromString<ContextMode>(QStringView text);

struct ContextPresetID {
  struct Builtin {
    QString id{};
    bool operator==(const Builtin&) const = default;
  };
  struct Custom {
    QString id{};
    bool operator==(const Custom&) const = default;
  };

  std::variant<Builtin, Custom> value = Builtin{};

  static ContextPresetID builtin(QString id) { return {Builtin{std::move(id)}}; }
  static ContextPresetID custom(QString id) { return {Custom{std::move(id)}}; }

  bool isBuiltin() const { return std::holds_alternative<Builtin>(value); }
  const QString& id() const;

  // "builtin:<id>" or "custom:<id>", as settings store it.
  QString rawValue() const;
  // None unless the prefix matches exactly and the rest satisfies that kind's id rule.
  static std::optional<ContextPresetID> fromRawValue(QStringView text);

  bool operator==(const ContextPresetID&) const = default;
};

size_t qHash(const ContextPresetID& id, size_t seed = 0) noexcept;

// The common shape of built-in and custom presets.
struct ContextPreset {
  ContextPresetID id{};
  QString name{};
  QString domain{};
  QString topic{};
  QString terms{};  // comma-separated
  QString speakers{};
  std::set<ContextMode> modes{};

  bool operator==(const ContextPreset&) const = default;
};

struct BuiltinPreset {
  QString id{};
  QList<ContextMode> modes{};     // catalogue order, no repeats
  QMap<QString, QString> name{};  // language tag to localised name
  QString domain{};
  QString topic{};

  // The preset as shown for `language`: its name picked by PresetCatalog::displayName, and no
  // terms or speakers.
  ContextPreset contextPreset(QStringView language) const;

  // All five members written and required.
  Json toJson() const;
  static Decoded<BuiltinPreset> fromJson(const Json& value);

  bool operator==(const BuiltinPreset&) const = default;
};

struct CustomPreset {
  QString id{};
  QString name{};
  QString domain{};
  QString topic{};
  QString terms{};
  QString speakers{};
  std::int64_t savedAt = 0;  // milliseconds since 1970 of the last save

  // A custom preset is offered in every mode.
  ContextPreset contextPreset() const;

  // All seven members written and required.
  Json toJson() const;
  static Decoded<CustomPreset> fromJson(const Json& value);

  bool operator==(const CustomPreset&) const = default;
};

namespace ManualContext {
// The context a chosen preset gives the recogniser: domain, topic and speakers as items, the
// comma-separated terms, sanitised; none when nothing usable is left.
std::optional<SonioxContext> build(const std::optional<ContextPreset>& preset);
}  // namespace ManualContext

}  // namespace quor

template <>
struct std::hash<quor::ContextPresetID> {
  size_t operator()(const quor::ContextPresetID& v) const noexcept { return quor::qHash(v); }
};
