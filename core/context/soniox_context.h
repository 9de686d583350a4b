#pragma once

// The recognition context handed to the speech service when a stream starts: labelled facts
// about the conversation, terms to expect and a free text, kept within the service's bounds.

#include "core/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quor {

struct SonioxContext {
  struct Item {
    QString key{};
    QString value{};

    // {"key":..,"value":..}; both members required and strings.
    Json toJson() const;
    static Decoded<Item> fromJson(const Json& value);

    bool operator==(const Item&) const = default;
  };

  // Bounds, in Unicode scalars where they are lengths.
  static constexpr qsizetype maxItems = 6;
  static constexpr qsizetype keyLength = 40;
  static constexpr qsizetype valueLength = 200;
  static constexpr qsizetype maxTerms = 40;
  static constexpr qsizetype termLength = 80;
  static constexpr qsizetype textLength = 1500;

  std::optional<QList<Item>> general{};
  std::optional<QStringList> terms{};
  std::optional<QString> text{};

  // Trimmed, bounded and free of duplicate keys and terms (compared lower-cased, up to canonical
  // equivalence); empty lists and texts become absent. Never fails.
  SonioxContext sanitized() const;

  // Nothing at all to send. Does not trim: a text of spaces counts as content.
  bool isEmpty() const;

  // Absent fields are left out, so an empty context is {}.
  Json toJson() const;
  // Missing or null fields read as absent; a malformed item fails the whole read. Does not
  // sanitise.
  static Decoded<SonioxContext> fromJson(const Json& value);

  bool operator==(const SonioxContext&) const = default;
};

}  // namespace quor
