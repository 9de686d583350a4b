/*
 * Converts fast actions and library items to string-keyed maps, and reads actions back from them.
 * actionFrom() relies on wholeNumber() for the library id, so a value that fails there yields an
 * action without one rather than no action. The keys written by toVariant() and those read by
 * actionFrom() must stay the same.
 */
#include "QuorFeatures/assistant/fastactions/fast_action_values.h"

#include <cmath>

namespace quor::FastActionValues {

QVariantMap toVariant(const FastAction& action) {
  return {{QStringLiteral("id"), action.id},
          {QStringLiteral("icon"), action.icon},
          {QStringLiteral("name"), action.name},
          {QStringLiteral("prompt"), action.prompt},
          {QStringLiteral("enabled"), action.enabled},
          {QStringLiteral("libraryId"),
           action.libraryId ? QVariant(qint64(*action.libraryId)) : QVariant()}};
}

QVariantMap toVariant(const FastActionLibraryItem& item) {
  return {{QStringLiteral("id"), qint64(item.id)},
          {QStringLiteral("icon"), item.icon},
          {QStringLiteral("name"), item.name},
          {QStringLiteral("description"), item.description},
          {QStringLiteral("prompt"), item.prompt},
          {QStringLiteral("usageCount"), qint64(item.usageCount)}};
}

std::optional<std::int64_t> wholeNumber(const QVariant& value) {
  // An absent library id is written as an invalid QVariant, so this check brings it back as none.
  if (!value.isValid() || value.isNull()) return std::nullopt;
  bool ok = false;
  const double number = value.toDouble(&ok);
  constexpr double kExact = 9007199254740992.0;  // 2^53
  // Infinity equals its own truncation, so it needs the separate finite check; 2.5 fails the
  // truncation check. The size bound also keeps the cast below within the range of int64.
  if (!ok || !std::isfinite(number) || std::trunc(number) != number || std::abs(number) > kExact)
    return std::nullopt;
  return static_cast<std::int64_t>(number);
}

std::optional<FastAction> actionFrom(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  const QVariantMap map = value.toMap();
  // toMap() gives an empty map for a value that cannot be read as one, so a plain number or text
  // ends here too.
  if (map.isEmpty()) return std::nullopt;
  // The values are matched to the fields by position, so their order has to follow the declaration
  // of FastAction.
  return FastAction{map.value(QStringLiteral("id")).toString(),
                    map.value(QStringLiteral("icon")).toString(),
                    map.value(QStringLiteral("name")).toString(),
                    map.value(QStringLiteral("prompt")).toString(),
                    map.value(QStringLiteral("enabled")).toBool(),
                    wholeNumber(map.value(QStringLiteral("libraryId")))};
}

}  // namespace quor::FastActionValues
