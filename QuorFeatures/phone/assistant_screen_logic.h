#pragma once

// The phone assistant screen's decisions, as pure functions of plain values: which conversation
// to open, the banner of a chat failure and its retry, the draft cap, the unsaved-conversation
// notice, each row's actions, whether an answer can be reported, and an answer's settled text.

#include "report_target.h"

#include "QuorFeatures/assistant/markdown/assistant_markdown.h"
#include "QuorFeatures/assistant/rules/assistant_failures.h"
#include "core/assistant/stored_conversation.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace quor {

enum class AssistantBannerTone { warning, danger };

struct AssistantBannerKind {
  enum class Case { retry, info };
  Case kind = Case::retry;
  AssistantChatFailure failure = AssistantChatFailure::unknown();

  AssistantBannerTone tone() const {
    return kind == Case::retry ? AssistantBannerTone::danger : AssistantBannerTone::warning;
  }
  bool operator==(const AssistantBannerKind&) const = default;
};

enum class AssistantBannerRetry { send, retryTurn, none };

struct AssistantReportSlot {
  struct Report {
    ReportTarget target;
    bool operator==(const Report&) const = default;
  };
  struct Reported {
    bool operator==(const Reported&) const = default;
  };
  struct Hidden {
    bool operator==(const Hidden&) const = default;
  };
  std::variant<Hidden, Report, Reported> value{};
  bool operator==(const AssistantReportSlot&) const = default;
};

struct AssistantMeta {
  bool copy = false;
  bool retry = false;
  bool report = false;
  bool error = false;
  bool operator==(const AssistantMeta&) const = default;
};

namespace AssistantScreenLogic {

inline constexpr qsizetype draftMax = 32'000;  // grapheme clusters

std::optional<QString> conversationToShow(const std::optional<QString>& streamingID,
                                          const std::optional<QString>& newest);
std::optional<AssistantBannerKind> banner(const std::optional<AssistantChatFailure>& failure);
AssistantBannerRetry bannerRetryAction(const QString& draft,
                                       const std::optional<StoredMessage>& lastMessage);
QString cappedDraft(const QString& draft);
bool storeNotice(const QString& currentID, const QSet<QString>& unsaved,
                 const QSet<QString>& shown);
AssistantMeta meta(const StoredMessage& message, bool isStreaming);
// `uiLanguage` is the current locale's language code; "en" when it has none.
AssistantReportSlot reportSlot(const StoredMessage& message, bool isStreaming,
                               const StoredConversation& conversation,
                               const std::optional<QString>& fallbackModel,
                               const QSet<QString>& reported, const QString& uiLanguage);
std::optional<QString> settledAnswerText(const std::optional<StoredMessage>& lastMessage,
                                         const std::optional<AssistantChatFailure>& failure);
QString plainText(const QList<AssistantMarkdownBlock>& blocks);
// The language of the current locale, or "en" when it names none.
QString currentLanguage();

}  // namespace AssistantScreenLogic

namespace CameraOrientation {
// A phone image orientation (0 up .. 7 right mirrored) as its EXIF tag; 1 for anything else.
std::uint32_t exifTag(int forUIKitRawValue);
}  // namespace CameraOrientation

}  // namespace quor
