#pragma once

// The committed transcript rows as a list model for the conversation list. Taking rows that
// extend the shown ones inserts only the new rows, so the view keeps its delegates and its
// scroll position; anything else resets the model.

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

  explicit ConversationRowListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Shows the cache's rows; within one of its generations rows only grow by appends.
  void setRows(const ConversationRowCache& cache);
  const std::vector<ConversationRowModel>& rows() const { return rows_; }

 private:
  std::vector<ConversationRowModel> rows_;
  std::size_t generation_ = 0;
};

}  // namespace quor
