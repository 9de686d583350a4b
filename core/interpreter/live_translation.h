#pragma once

// The translation of the line still being spoken, as the engine publishes it many times a second.

#include "core/session/languages.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace quor {

struct LiveTranslation {
  // Each new line being spoken gets a new id.
  QUuid id{};
  // The final translation so far.
  QString text{};
  // The final translation followed by what is not final yet: the line as it stands now.
  QString provisional{};
  std::optional<LanguageCode> language{};

  LiveTranslation() = default;
  // A line with nothing provisional beyond its final text.
  LiveTranslation(QUuid id, QString text, std::optional<LanguageCode> language)
      : id(id), text(text), provisional(std::move(text)), language(std::move(language)) {}
  LiveTranslation(QUuid id, QString text, QString provisional, std::optional<LanguageCode> language)
      : id(id),
        text(std::move(text)),
        provisional(std::move(provisional)),
        language(std::move(language)) {}

  bool operator==(const LiveTranslation&) const = default;
};

}  // namespace quor
