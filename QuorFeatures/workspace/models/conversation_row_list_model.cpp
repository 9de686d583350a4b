/*
 * Serves the cached conversation rows to Qt views. rowCount and data go by shown_, the number of
 * rows already announced, and not by the cache's size, because the cache can grow before the
 * insertion is announced. refresh is where shown_ changes, always between the matching begin and
 * end calls.
 */
#include "conversation_row_list_model.h"

namespace quor {

namespace {
// The views take every member as a string; an absent one is empty.
QString optionalText(const std::optional<QString>& text) { return text.value_or(QString()); }
QString captionText(const std::optional<CaptionText>& caption) {
  return caption ? caption->text : QString();
}
QString captionLanguage(const std::optional<CaptionText>& caption) {
  // A missing caption and a caption without a language both give an empty string.
  return caption && caption->language ? caption->language->rawValue : QString();
}
}  // namespace

ConversationRowListModel::ConversationRowListModel(const Localizer& localizer, QString language,
                                                   QTimeZone timeZone, QObject* parent)
    : QAbstractListModel(parent), cache_(localizer, std::move(language), std::move(timeZone)) {}

int ConversationRowListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, which is itself a row, has no children.
  return parent.isValid() ? 0 : static_cast<int>(shown_);
}

QVariant ConversationRowListModel::data(const QModelIndex& index, int role) const {
  // The sign is tested before the cast, since a negative row would turn into a huge unsigned
  // number.
  if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= shown_)
    return {};
  const auto& row = cache_.cachedRows()[static_cast<std::size_t>(index.row())];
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

void ConversationRowListModel::refresh(std::span<const TranscriptSegment> segments,
                                       bool showOriginal,
                                       const ConversationRowModel::StartLookup& start) {
  // Asked before rows() updates the cache, because the reset has to be announced while the old
  // rows are still in place.
  if (cache_.needsRebuild(segments, showOriginal)) {
    beginResetModel();
    cache_.rows(segments, showOriginal, start);
    shown_ = cache_.cachedRows().size();
    endResetModel();
    return;
  }
  // Only appends: the first shown_ rows stay as the views know them.
  const std::size_t count = cache_.rows(segments, showOriginal, start).size();
  if (count == shown_) return;
  // Qt takes the last row inclusively: going from 5 shown rows to 8 announces rows 5 to 7. Without
  // the return above, an unchanged count of 5 would announce the invalid range 5 to 4.
  beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(count - 1));
  shown_ = count;
  endInsertRows();
}

}  // namespace quor
