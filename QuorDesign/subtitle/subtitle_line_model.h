#pragma once

// The subtitle view's rows: the visible lines, kept by id so a line that keeps its id between
// updates (the growing live line) changes in place instead of being rebuilt.

#include "QuorDesign/subtitle/subtitle_types.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QVariant>

#include <optional>

namespace quor::design {

class SubtitleLineModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // Candidate lines, oldest first, in the QML form of SubtitleRules::toVariant.
  Q_PROPERTY(QVariantList lines READ lines WRITE setLines NOTIFY linesChanged)
  Q_PROPERTY(bool showOriginal READ showOriginal WRITE setShowOriginal NOTIFY showOriginalChanged)
  // A number, or null/undefined for no limit.
  Q_PROPERTY(QVariant lineLimit READ lineLimit WRITE setLineLimit NOTIFY lineLimitChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  enum Role { IdRole = Qt::UserRole + 1, OriginalRole, TranslationRole, IsLiveRole };

  using QAbstractListModel::QAbstractListModel;

  QVariantList lines() const { return input_; }
  void setLines(const QVariantList& lines);
  bool showOriginal() const { return showOriginal_; }
  void setShowOriginal(bool show);
  QVariant lineLimit() const { return limit_; }
  void setLineLimit(const QVariant& limit);
  int count() const { return int(rows_.size()); }

  // Replaces the rows with `visible`, moving, updating, inserting and removing by id.
  void apply(const QList<SubtitleLine>& visible);
  const QList<SubtitleLine>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void linesChanged();
  void showOriginalChanged();
  void lineLimitChanged();
  void countChanged();

 private:
  void refresh();

  QVariantList input_;
  QList<SubtitleLine> parsed_;
  bool showOriginal_ = false;
  QVariant limit_;
  QList<SubtitleLine> rows_;
};

}  // namespace quor::design
