/*
 * Finds a stored answer by id, pairs it with the question before it and settles which model to
 * name. Each check returns none on its own, so a target is built only when all its parts are
 * present.
 */
#include "report_target.h"

#include "core/assistant/image_plan.h"
#include "core/assistant/text_utils.h"

namespace quor {

std::optional<ReportTarget> ReportTarget::make(const QString& answerID,
                                               const StoredConversation& conversation,
                                               const std::optional<QString>& fallbackModel,
                                               const QString& uiLanguage) {
  using Role = AssistantMessageRecord::Role;
  const auto& messages = conversation.messages;
  qsizetype index = -1;
  for (qsizetype i = 0; i < messages.size(); ++i) {
    // The first match wins if an id occurs twice.
    if (messages[i].id == answerID) {
      index = i;
      break;
    }
  }
  if (index < 0) return std::nullopt;
  const StoredMessage& answer = messages[index];
  if (answer.role != Role::assistant || trimmed(answer.text).isEmpty()) return std::nullopt;
  if (!answer.requestId || trimmed(*answer.requestId).isEmpty()) return std::nullopt;

  const StoredMessage* question = nullptr;
  // Walks back to the nearest user message. With user, assistant, assistant, the last answer still
  // pairs with the user message at 0; an answer at index 0 has no question.
  for (qsizetype i = index - 1; i >= 0; --i) {
    if (messages[i].role == Role::user) {
      question = &messages[i];
      break;
    }
  }
  if (question == nullptr) return std::nullopt;
  // The blank test is on what sentQuestion() returns, not on the stored text, so a question made
  // of images alone passes if that call gives it wording.
  const QString sent =
      AssistantImageTurn::sentQuestion(question->text, !question->images.isEmpty(), uiLanguage);
  if (trimmed(sent).isEmpty()) return std::nullopt;

  const std::optional<QString> model = answer.model ? answer.model : fallbackModel;
  if (!model || trimmed(*model).isEmpty()) return std::nullopt;
  return ReportTarget{trimmed(*answer.requestId), trimmed(*model), sent, answer.text};
}

}  // namespace quor
