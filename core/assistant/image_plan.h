#pragma once

// Which photos go along with a question. The backend keeps an uploaded photo only for a while
// under a server image id, so before each request the planner picks at most two photos (the new
// question's own first, then those of the latest earlier questions), tells which can reuse their
// server id and which must be uploaded again from the copy kept on disk, and which earlier
// questions lost photos; after the uploads it puts the server ids into the history items.
// Times are milliseconds since 1970 (UTC).
//
//   auto plan = AssistantImageSelection::plan(current, earlier, nowMs);
//   for (const QString& localId : plan.needsUpload) remoteIds[localId] = co_await upload(localId);
//   body.history = AssistantImageSelection::apply(plan, remoteIds, turn.history,
//                                                 turn.keptUserMessageIds);

#include "core/assistant/assistant_types.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quor {

// One photo of a message as the planner sees it.
struct AssistantImageCandidate {
  QString localId{};  // the name of its kept copy
  std::optional<QString> remoteId{};
  std::optional<std::int64_t> remoteExpiresAt{};
  // The kept copy exists, so the photo can be uploaded again.
  bool hasLocalFile = false;

  bool operator==(const AssistantImageCandidate&) const = default;
};

// An earlier user message with its photos.
struct AssistantImageHistoryEntry {
  QString messageId{};
  QList<AssistantImageCandidate> images{};

  bool operator==(const AssistantImageHistoryEntry&) const = default;
};

// What one request sends.
struct AssistantImagePlan {
  // Local ids of the new question's photos that go along, in order.
  QStringList current{};
  // For each earlier user message, the local ids of its photos that go along.
  QHash<QString, QStringList> history{};
  // Earlier user messages with photos of which at least one does not go along.
  QSet<QString> notResent{};
  // Local ids without a usable server id, to be uploaded before the request, in the order met.
  QStringList needsUpload{};

  bool operator==(const AssistantImagePlan&) const = default;
};

struct AssistantImageSelection {
  AssistantImageSelection() = delete;

  static constexpr int maxPerRequest = 2;
  static const QString notResentMarker;  // "[image not resent]"
  // A server id is reused only while it stays valid for more than this long.
  static constexpr std::int64_t expiryMarginMs = 600'000;

  static bool isUsable(const AssistantImageCandidate& candidate, std::int64_t nowMs);

  // `history` is oldest first; its last entry has the first claim on what the new question
  // leaves of the budget.
  static AssistantImagePlan plan(const QList<AssistantImageCandidate>& current,
                                 const QList<AssistantImageHistoryEntry>& history,
                                 std::int64_t nowMs);

  // The history items with the server ids of their planned photos, and the marker on the
  // questions whose photos were not all sent again. The n-th user item belongs to the n-th id
  // of userMessageIds.
  static QList<AssistantHistoryItem> apply(const AssistantImagePlan& plan,
                                           const QHash<QString, QString>& remoteIds,
                                           const QList<AssistantHistoryItem>& to,
                                           const QStringList& userMessageIds);
};

// The question sent when the user attaches photos without typing anything, and the photo label,
// in the interface language.
struct AssistantImageTurn {
  AssistantImageTurn() = delete;

  static const QString defaultQuestionVietnamese;
  static const QString defaultQuestionEnglish;

  // Vietnamese when the code starts with "vi" (case-sensitive), else English.
  static QString defaultQuestion(const QString& uiLanguage);
  // The typed text trimmed of Unicode separators, U+0009..U+000D and U+0085; the default
  // question when that leaves nothing and there are photos.
  static QString sentQuestion(const QString& text, bool hasImages, const QString& uiLanguage);
  // "Ảnh" or "Photo".
  static QString title(const QString& uiLanguage);
};

}  // namespace quor
