/*
 * Reduces the panel's state to at most one notice with finished texts, and converts that notice
 * for QML and for assistive technology. `notice` is a chain of early returns, so the order of its
 * tests is the precedence; moving a test changes what the user sees. Nothing is kept between
 * calls.
 */
#include "QuorFeatures/assistant/rules/assistant_notices.h"

#include "core/localization/localizer.h"

#include <QVariantMap>

namespace quor {

QString toString(AssistantNoticeTone tone) {
  switch (tone) {
    case AssistantNoticeTone::error:
      return QStringLiteral("error");
    case AssistantNoticeTone::warning:
      return QStringLiteral("warning");
    case AssistantNoticeTone::info:
      return QStringLiteral("info");
  }
  // Reached only by a value outside the enumerators; it then reads as the mildest tone.
  return QStringLiteral("info");
}

QString AssistantNotice::accessibilityText() const {
  return detail ? title + u' ' + *detail : title;
}

namespace AssistantNoticeArea {

std::optional<AssistantNotice> notice(const Inputs& inputs, const QString& language,
                                      const Localizer& strings) {
  const auto text = [&](QStringView key) { return strings.textIn(language, key.toString()); };
  using Case = AssistantChatFailure::Case;

  // The account notice stands outside this block, so it can show in both forms.
  if (!inputs.showsOnlyBlockedCard) {
    if (inputs.lostConnection && inputs.streaming) {
      return AssistantNotice{AssistantNoticeTone::warning, text(kReconnectingKey),
                             text(kReconnectingDetailKey)};
    }
    // A pending deletion is the account notice's to tell, not a failure's.
    if (const auto& failure = inputs.lastFailure;
        failure && failure->kind() != Case::accountPending) {
      const auto tone = failure->kind() == Case::storeFailed ? AssistantNoticeTone::warning
                                                             : AssistantNoticeTone::error;
      return AssistantNotice{tone, AssistantChatFailureText::text(*failure, language, strings),
                             std::nullopt};
    }
    // Gives the same tone and sentence as a storeFailed failure above. It is also reached when the
    // last failure is accountPending, so an unsaved chat comes before the account notice.
    if (inputs.currentUnsaved) {
      return AssistantNotice{
          AssistantNoticeTone::warning,
          AssistantChatFailureText::text(AssistantChatFailure::storeFailed(), language, strings),
          std::nullopt};
    }
  }
  if (inputs.pendingDeletion) {
    return AssistantNotice{AssistantNoticeTone::info, text(kAccountBlockedKey),
                           text(kBlockedDetailKey)};
  }
  return std::nullopt;
}

QVariant toVariant(const std::optional<AssistantNotice>& notice) {
  if (!notice) return {};
  // An absent detail becomes an empty string, so the map has the same three entries for every
  // notice.
  return QVariantMap{{QStringLiteral("tone"), toString(notice->tone)},
                     {QStringLiteral("title"), notice->title},
                     {QStringLiteral("detail"), notice->detail.value_or(QString())}};
}

}  // namespace AssistantNoticeArea

}  // namespace quor
