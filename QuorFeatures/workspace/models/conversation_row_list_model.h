#pragma once

// The committed transcript rows as a list model for the conversation list. It owns the row
// cache and shows its rows without copying them: segments appended to the transcript become
// inserted rows, so the view keeps its delegates and scroll position; a rebuild resets the model.
// Every role is a string, empty for a member the row does not have.

#include "QuorFeatures/workspace/models/conversation_rows.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <vector>

namespace quor {

class ConversationRowListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the workspace")

 public:
  enum Role {
    RowIDRole = Qt::UserRole + 1,
    SpeakerLabelRole,
    LanguageNameRole,
    TimeRole,
    OriginalTextRole,
    OriginalLanguageRole,
    TranslationTextRole,
    TranslationLanguageRole,
  };

  ConversationRowListModel(const Localizer& localizer, QString language,
                           QTimeZone timeZone = QTimeZone::systemTimeZone(),
                           QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Brings the rows up to date with the transcript (the cache's rules).
  void refresh(std::span<const TranscriptSegment> segments, bool showOriginal,
               const ConversationRowModel::StartLookup& start);
  const std::vector<ConversationRowModel>& rows() const { return cache_.cachedRows(); }
  const ConversationRowCache& cache() const { return cache_; }

 private:
  ConversationRowCache cache_;
  // Rows the views know of; the cache may hold more only inside refresh.
  std::size_t shown_ = 0;
};

}  // namespace quor
