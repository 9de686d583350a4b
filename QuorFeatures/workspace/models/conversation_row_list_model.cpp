#include "conversation_row_list_model.h"

namespace quor {

namespace {
QVariant optionalText(const std::optional<QString>& text) {
  return text ? QVariant(*text) : QVariant();
}
QVariant captionText(const std::optional<CaptionText>& caption) {
  return caption ? QVariant(caption->text) : QVariant();
}
QVariant captionLanguage(const std::optional<CaptionText>& caption) {
  return caption && caption->language ? QVariant(caption->language->rawValue) : QVariant();
}
}  // namespace

ConversationRowListModel::ConversationRowListModel(QObject* parent) : QAbstractListModel(parent) {}

int ConversationRowListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ConversationRowListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size())
    return {};
  const auto& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case RowIDRole:
      return row.id.toString(QUuid::WithoutBraces);
    case SpeakerLabelRole:
      return optionalText(row.speakerLabel);
    case LanguageNameRole:
      return optionalText(row.languageName);
    case TimeRole:
      return optionalText(row.time);
    case OriginalTextRole:
      return captionText(row.original);
    case OriginalLanguageRole:
      return captionLanguage(row.original);
    case TranslationTextRole:
      return captionText(row.translation);
    case TranslationLanguageRole:
      return captionLanguage(row.translation);
    default:
      return {};
  }
}

QHash<int, QByteArray> ConversationRowListModel::roleNames() const {
  return {{RowIDRole, "rowID"},
          {SpeakerLabelRole, "speakerLabel"},
          {LanguageNameRole, "languageName"},
          {TimeRole, "time"},
          {OriginalTextRole, "originalText"},
          {OriginalLanguageRole, "originalLanguage"},
          {TranslationTextRole, "translationText"},
          {TranslationLanguageRole, "translationLanguage"}};
}

void ConversationRowListModel::setRows(const ConversationRowCache& cache) {
  const auto& rows = cache.cachedRows();
  const std::size_t generation = cache.generation();
  const std::size_t n = rows_.size();
  const bool extends = generation == generation_ && rows.size() >= n;
  generation_ = generation;
  if (extends) {
    if (rows.size() == n) return;
    beginInsertRows({}, static_cast<int>(n), static_cast<int>(rows.size() - 1));
    rows_.insert(rows_.end(), rows.begin() + static_cast<std::ptrdiff_t>(n), rows.end());
    endInsertRows();
    return;
  }
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

}  // namespace quor
