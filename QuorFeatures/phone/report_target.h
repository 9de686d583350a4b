#pragma once

// The assistant answer a report concerns, read out of the stored conversation that holds it.

#include "core/assistant/stored_conversation.h"

#include <QString>

#include <optional>

namespace quor {

struct ReportTarget {
  QString requestId{};  // trimmed
  QString model{};      // trimmed
  QString question{};   // as it was sent
  QString answer{};     // as stored

  // None unless `answerID` names an answer with text and a request id that follows a question,
  // and a model is known (the answer's own, else the fallback; a blank own model does not fall
  // back).
  static std::optional<ReportTarget> make(const QString& answerID,
                                          const StoredConversation& conversation,
                                          const std::optional<QString>& fallbackModel,
                                          const QString& uiLanguage);

  bool operator==(const ReportTarget&) const = default;
};

}  // namespace quor
