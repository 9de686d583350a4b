/*
 * Maps chat state to what the screen shows. Apart from currentLanguage, which reads the default
 * locale, the functions depend on their arguments alone. Role, status and trimmed text of a stored
 * message decide its row actions, its report slot and what a banner's retry does. A finished
 * answer's text goes through the Markdown parser and is then flattened by plainText.
 */
#include "assistant_screen_logic.h"

#include "core/assistant/text_utils.h"
#include "core/text/text.h"

#include <QLocale>

namespace quor {

using Case = AssistantChatFailure::Case;
using Role = AssistantMessageRecord::Role;

std::optional<QString> AssistantScreenLogic::conversationToShow(
    const std::optional<QString>& streamingID, const std::optional<QString>& newest) {
  return streamingID ? streamingID : newest;
}

std::optional<AssistantBannerKind> AssistantScreenLogic::banner(
    const std::optional<AssistantChatFailure>& failure) {
  if (!failure) return std::nullopt;
  switch (failure->kind()) {
    // These three get no banner. An answer stored as failed or incomplete is still marked in its
    // own row, through meta.
    case Case::image:
    case Case::streamTimeout:
    case Case::streamError:
      return std::nullopt;
    case Case::network:
    case Case::temporary:
    case Case::channelUnavailable:
    case Case::unknown:
      return AssistantBannerKind{AssistantBannerKind::Case::retry, *failure};
    case Case::accountPending:
    case Case::accountBlocked:
    case Case::signedOut:
    case Case::storeFailed:
      return AssistantBannerKind{AssistantBannerKind::Case::info, *failure};
  }
  // The switch has no default label, so a compiler that checks enum switches can point out a newly
  // added case.
  return std::nullopt;
}

namespace {
bool unfinished(StoredMessageStatus status) {
  return status == StoredMessageStatus::incomplete || status == StoredMessageStatus::failed;
}
}  // namespace

AssistantBannerRetry AssistantScreenLogic::bannerRetryAction(
    const QString& draft, const std::optional<StoredMessage>& lastMessage) {
  // A draft with real text wins over an unfinished answer; one of only whitespace falls through to
  // the turn's retry.
  if (!trimmed(draft).isEmpty()) return AssistantBannerRetry::send;
  if (lastMessage && lastMessage->role == Role::assistant && unfinished(lastMessage->status)) {
    return AssistantBannerRetry::retryTurn;
  }
  return AssistantBannerRetry::none;
}

QString AssistantScreenLogic::cappedDraft(const QString& draft) {
  // Each cluster has at least one unit, so a short draft cannot be too long.
  if (draft.size() <= draftMax) return draft;
  // The boundaries include both the start and the end, hence one more entry than clusters. With a
  // cap of 2, boundaries 0, 1, 3, 4 mean three clusters, and left(3) keeps the first two whole,
  // where a cut by UTF-16 units could split a character.
  const auto bounds = text::graphemeBoundaries(draft);
  if (static_cast<qsizetype>(bounds.size()) - 1 <= draftMax) return draft;
  return draft.left(bounds[static_cast<std::size_t>(draftMax)]);
}

bool AssistantScreenLogic::storeNotice(const QString& currentID, const QSet<QString>& unsaved,
                                       const QSet<QString>& shown) {
  // Neither set is changed here, so the notice stays due until the caller adds the id to shown.
  return unsaved.contains(currentID) && !shown.contains(currentID);
}

AssistantMeta AssistantScreenLogic::meta(const StoredMessage& message, bool isStreaming) {
  if (isStreaming) return {};
  AssistantMeta meta;
  meta.copy = !trimmed(message.text).isEmpty();
  // Reporting needs a request id on top of copyable text. A blank failed message therefore gets
  // retry and error, but neither copy nor report.
  meta.report = meta.copy && message.requestId.has_value();
  meta.retry = meta.error = unfinished(message.status);
  return meta;
}

AssistantReportSlot AssistantScreenLogic::reportSlot(const StoredMessage& message, bool isStreaming,
                                                     const StoredConversation& conversation,
                                                     const std::optional<QString>& fallbackModel,
                                                     const QSet<QString>& reported,
                                                     const QString& uiLanguage) {
  if (isStreaming || trimmed(message.text).isEmpty() || !message.requestId) return {};
  // The target is built before the reported check because that check looks up the target's request
  // id. When no target can be made, the slot stays hidden.
  auto target = ReportTarget::make(message.id, conversation, fallbackModel, uiLanguage);
  if (!target) return {};
  if (reported.contains(target->requestId)) return {AssistantReportSlot::Reported{}};
  return {AssistantReportSlot::Report{std::move(*target)}};
}

std::optional<QString> AssistantScreenLogic::settledAnswerText(
    const std::optional<StoredMessage>& lastMessage,
    const std::optional<AssistantChatFailure>& failure) {
  if (!lastMessage || lastMessage->role != Role::assistant) return std::nullopt;
  if (text::trimmedContext(lastMessage->text).isEmpty()) return std::nullopt;
  // After a stream error or timeout, the text that did arrive still counts as the answer; with
  // other failures there is none.
  if (failure && failure->kind() != Case::streamError && failure->kind() != Case::streamTimeout) {
    return std::nullopt;
  }
  QString plain = plainText(AssistantMarkdown::blocks(lastMessage->text));
  // Markdown that is not blank can still flatten to nothing.
  if (plain.isEmpty()) return std::nullopt;
  return plain;
}

QString AssistantScreenLogic::plainText(const QList<AssistantMarkdownBlock>& blocks) {
  QStringList parts;
  for (const AssistantMarkdownBlock& block : blocks) {
    if (block.kind == AssistantMarkdownBlock::Kind::code) {
      parts << block.code;
      continue;
    }
    // Each item takes one line. A block without items still adds an empty part, which shows as an
    // empty line.
    QStringList items;
    for (const StyledText& item : block.items) items << item.plainText();
    parts << items.join(QLatin1Char('\n'));
  }
  return parts.join(QLatin1Char('\n'));
}

QString AssistantScreenLogic::currentLanguage() {
  const QLocale locale;
  // Qt returns "C" as the code of the C locale, which is no language code, so it is caught before
  // the conversion.
  if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
    return QStringLiteral("en");
  }
  const QString code = QLocale::languageToCode(locale.language());
  return code.isEmpty() ? QStringLiteral("en") : code;
}

// UIKit and EXIF number the orientations in different orders, so a table is needed rather than an
// offset: left is 2 and becomes 8, right is 3 and becomes 6.
std::uint32_t CameraOrientation::exifTag(int forUIKitRawValue) {
  switch (forUIKitRawValue) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 8;
    case 3:
      return 6;
    case 4:
      return 2;
    case 5:
      return 4;
    case 6:
      return 5;
    case 7:
      return 7;
    default:
      return 1;
  }
}

}  // namespace quor
