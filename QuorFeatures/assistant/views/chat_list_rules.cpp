/*
 * Feeds the notice slot's shared rules with only the blocked card allowed and hands the chosen
 * notice to QML as a QVariant.
 */
#include "QuorFeatures/assistant/views/chat_list_rules.h"

#include "QuorFeatures/assistant/rules/assistant_notices.h"
#include "core/localization/localizer.h"

namespace quor {

QVariant ChatListRules::blockedNotice(bool pendingDeletion, QObject* localizer) const {
  const auto* strings = qobject_cast<const Localizer*>(localizer);
  // The cast gives null for a null pointer and for an object of another type alike.
  if (!strings) return {};
  const AssistantNoticeArea::Inputs inputs{.showsOnlyBlockedCard = true,
                                           .pendingDeletion = pendingDeletion};
  return AssistantNoticeArea::toVariant(
      AssistantNoticeArea::notice(inputs, strings->language(), *strings));
}

}  // namespace quor
