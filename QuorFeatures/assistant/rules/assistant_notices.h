#pragma once

// The assistant panel's one notice slot: which notice, if any, stands between the conversation
// and the composer. First match wins: the reply stream reconnecting during an answer, the last
// question's failure, an open chat that was not saved, then the account whose deletion is
// scheduled. The chat list asks for the account notice alone. Pure; any thread may call it.
//
//   AssistantNoticeArea::Inputs in{.lostConnection = panel.lostConnection(),
//                                  .streaming = chat.streamingConversationID().has_value(), ...};
//   if (auto notice = AssistantNoticeArea::notice(in, u"vi"_s, localizer)) show(*notice);

#include "QuorFeatures/assistant/rules/assistant_failures.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace quor {

class Localizer;

enum class AssistantNoticeTone { error, warning, info };

// "error", "warning", "info": the names the notice view takes.
QString toString(AssistantNoticeTone tone);

// One notice with finished texts, shown verbatim.
struct AssistantNotice {
  AssistantNoticeTone tone = AssistantNoticeTone::info;
  QString title{};
  std::optional<QString> detail{};

  // What assistive technology reads: the title, then one space and the detail when there is one.
  QString accessibilityText() const;

  bool operator==(const AssistantNotice&) const = default;
};

namespace AssistantNoticeArea {

inline constexpr QStringView kReconnectingKey = u"common.reconnecting";
inline constexpr QStringView kReconnectingDetailKey = u"desktop.assistant.reconnectingDetail";
inline constexpr QStringView kAccountBlockedKey = u"desktop.ai.error.accountBlocked";
inline constexpr QStringView kBlockedDetailKey = u"desktop.assistant.blockedDetail";

// What the slot is decided from, as the panel, the chat and the account hold it.
struct Inputs {
  // The chat list's form: only the account notice can show.
  bool showsOnlyBlockedCard = false;
  // The reply stream reported reconnecting while an answer was streaming.
  bool lostConnection = false;
  // An answer is streaming.
  bool streaming = false;
  std::optional<AssistantChatFailure> lastFailure{};
  // The open chat's last save failed or its photos were not stored.
  bool currentUnsaved = false;
  // The account's deletion is scheduled.
  bool pendingDeletion = false;
};

// `language` is the interface language the texts are looked up in.
std::optional<AssistantNotice> notice(const Inputs& inputs, const QString& language,
                                      const Localizer& strings);

// For QML: null without a notice, else a map of "tone", "title" and "detail" (an empty text
// when there is none).
QVariant toVariant(const std::optional<AssistantNotice>& notice);

}  // namespace AssistantNoticeArea

}  // namespace quor
