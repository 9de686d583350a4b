#include "core/assistant/image_plan.h"

#include "core/text/text.h"

#include <ranges>

namespace quor {

namespace {

const QString kVietnamese = QStringLiteral("vi");
const QString kMarkerSeparator = QStringLiteral("\n\n");

bool isVietnamese(const QString& uiLanguage) {
  return uiLanguage.startsWith(kVietnamese, Qt::CaseSensitive);
}

// Takes the candidates in order while budget is left: a usable server id goes along as it is, a
// kept copy goes along after an upload, a photo with neither is passed over for free.
QStringList take(const QList<AssistantImageCandidate>& candidates, std::int64_t nowMs, int& budget,
                 QStringList& needsUpload) {
  QStringList kept;
  for (const AssistantImageCandidate& candidate : candidates) {
    if (budget <= 0) break;
    if (AssistantImageSelection::isUsable(candidate, nowMs)) {
      kept.push_back(candidate.localId);
    } else if (candidate.hasLocalFile) {
      kept.push_back(candidate.localId);
      needsUpload.push_back(candidate.localId);
    } else {
      continue;
    }
    --budget;
  }
  return kept;
}

}  // namespace

const QString AssistantImageSelection::notResentMarker = QStringLiteral("[image not resent]");

const QString AssistantImageTurn::defaultQuestionVietnamese = QStringLiteral(
    "\u1EA2nh n\u00E0y c\u00F3 g\u00EC? H\u00E3y \u0111\u1ECDc v\u00E0 d\u1ECBch "
    "m\u1ECDi ch\u1EEF trong \u1EA3nh.");
const QString AssistantImageTurn::defaultQuestionEnglish =
    QStringLiteral("What's in this photo? Read and translate any text in it.");

bool AssistantImageSelection::isUsable(const AssistantImageCandidate& candidate,
                                       std::int64_t nowMs) {
  if (!candidate.remoteId || !candidate.remoteExpiresAt) return false;
  const std::int64_t expiresAt = *candidate.remoteExpiresAt;
  if (nowMs >= expiresAt) return false;
  // The difference of two signed times may not fit a signed integer; it always fits unsigned.
  const auto left = static_cast<std::uint64_t>(expiresAt) - static_cast<std::uint64_t>(nowMs);
  return left > static_cast<std::uint64_t>(expiryMarginMs);
}

AssistantImagePlan AssistantImageSelection::plan(const QList<AssistantImageCandidate>& current,
                                                 const QList<AssistantImageHistoryEntry>& history,
                                                 std::int64_t nowMs) {
  AssistantImagePlan plan;
  int budget = maxPerRequest;
  plan.current = take(current, nowMs, budget, plan.needsUpload);
  for (const AssistantImageHistoryEntry& entry : std::ranges::reverse_view(history)) {
    QStringList kept = take(entry.images, nowMs, budget, plan.needsUpload);
    if (kept.size() < entry.images.size()) plan.notResent.insert(entry.messageId);
    if (!kept.isEmpty()) plan.history.insert(entry.messageId, std::move(kept));
  }
  return plan;
}

QList<AssistantHistoryItem> AssistantImageSelection::apply(const AssistantImagePlan& plan,
                                                           const QHash<QString, QString>& remoteIds,
                                                           const QList<AssistantHistoryItem>& to,
                                                           const QStringList& userMessageIds) {
  QList<AssistantHistoryItem> out = to;
  qsizetype userIndex = 0;
  for (AssistantHistoryItem& item : out) {
    auto* user = std::get_if<AssistantHistoryItem::User>(&item.value);
    if (!user) continue;
    const qsizetype index = userIndex++;
    if (index >= userMessageIds.size()) continue;
    const QString& messageId = userMessageIds[index];
    if (auto planned = plan.history.constFind(messageId); planned != plan.history.cend()) {
      QStringList imageIds;
      for (const QString& localId : *planned) {
        if (auto remote = remoteIds.constFind(localId); remote != remoteIds.cend()) {
          imageIds.push_back(*remote);
        }
      }
      user->imageIds = std::move(imageIds);
    }
    if (plan.notResent.contains(messageId)) user->content += kMarkerSeparator + notResentMarker;
  }
  return out;
}

QString AssistantImageTurn::defaultQuestion(const QString& uiLanguage) {
  return isVietnamese(uiLanguage) ? defaultQuestionVietnamese : defaultQuestionEnglish;
}

QString AssistantImageTurn::sentQuestion(const QString& text, bool hasImages,
                                         const QString& uiLanguage) {
  QString question = text::trimmedContext(text);
  if (question.isEmpty() && hasImages) return defaultQuestion(uiLanguage);
  return question;
}

QString AssistantImageTurn::title(const QString& uiLanguage) {
  return isVietnamese(uiLanguage) ? QStringLiteral("\u1EA2nh") : QStringLiteral("Photo");
}

}  // namespace quor
