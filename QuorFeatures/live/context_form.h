#pragma once

// The topic draft of the context drawer: five texts with their length limits in Unicode
// scalars, and its conversion into the recogniser context. The desktop settings turn the stored
// topic into the next session's start context the same way.

#include "core/context/soniox_context.h"

#include <QString>

#include <optional>

namespace quor {

struct ContextForm {
  static constexpr qsizetype nameLimit = 60;
  static constexpr qsizetype domainLimit = 200;
  static constexpr qsizetype topicLimit = 200;
  static constexpr qsizetype termsLimit = 2000;
  static constexpr qsizetype speakersLimit = 200;

  QString name{};
  QString domain{};
  QString topic{};
  QString terms{};
  QString speakers{};

  // All five blank after trimming white space and line breaks.
  bool isEmpty() const;
  // None for an empty form; the name takes no part.
  std::optional<SonioxContext> manualContext() const;
  // Each field cut to its limit, ending at a whole character.
  ContextForm clamped() const;

  bool operator==(const ContextForm&) const = default;
};

}  // namespace quor
