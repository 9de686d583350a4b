/*
 * Feeds a QML view with caption rows, editing them in place when the input or a setting changes.
 * Each setter stores its value and calls refresh, which filters the parsed lines through
 * SubtitleRules::visibleLines and hands the result to apply. Within the class only apply changes
 * the rows, and it wraps insertions, moves and removals in the matching begin and end calls so
 * that attached views stay in step.
 */
#include "QuorDesign/subtitle/subtitle_line_model.h"

#include <QSet>

namespace quor::design {

void SubtitleLineModel::setLines(const QVariantList& lines) {
  input_ = lines;
  parsed_.clear();
  parsed_.reserve(lines.size());
  // Parsed once here, so a change of showOriginal or of the limit filters again without reading
  // the variants again.
  for (const auto& line : lines) parsed_.append(SubtitleRules::lineFromVariant(line));
  emit linesChanged();
  refresh();
}

void SubtitleLineModel::setShowOriginal(bool show) {
  if (show == showOriginal_) return;
  showOriginal_ = show;
  emit showOriginalChanged();
  refresh();
}

void SubtitleLineModel::setLineLimit(const QVariant& limit) {
  if (limit == limit_) return;
  limit_ = limit;
  emit lineLimitChanged();
  refresh();
}

void SubtitleLineModel::refresh() {
  std::optional<int> limit;
  // An unset limit stays nullopt and keeps all lines that pass the filter, while 0 is a real limit
  // that shows none.
  if (limit_.isValid() && !limit_.isNull()) limit = limit_.toInt();
  apply(SubtitleRules::visibleLines(parsed_, showOriginal_, limit));
}

void SubtitleLineModel::apply(const QList<SubtitleLine>& visible) {
  const int before = count();
  QSet<QString> wanted;
  for (const auto& line : visible) wanted.insert(line.id);
  // Goes from the last row down, so a removal does not shift the rows still to be checked.
  for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
    if (!wanted.contains(rows_[i].id)) {
      beginRemoveRows({}, int(i), int(i));
      rows_.removeAt(i);
      endRemoveRows();
    }
  }
  for (qsizetype i = 0; i < visible.size(); ++i) {
    const auto& line = visible[i];
    qsizetype at = -1;
    // Rows before i already match visible, so the search starts at i and a move only goes towards
    // the front. Rows [a, c] with visible [c, a] find c at 1 and move it to 0.
    for (qsizetype j = i; j < rows_.size(); ++j) {
      if (rows_[j].id == line.id) {
        at = j;
        break;
      }
    }
    if (at < 0) {
      beginInsertRows({}, int(i), int(i));
      rows_.insert(i, line);
      endInsertRows();
      continue;
    }
    if (at != i) {
      beginMoveRows({}, int(at), int(at), {}, int(i));
      rows_.move(at, i);
      endMoveRows();
    }
    if (!(rows_[i] == line)) {
      rows_[i] = line;
      emit dataChanged(index(int(i)), index(int(i)));
    }
  }
  // Lines with a repeated id leave extra rows behind; drop them.
  if (rows_.size() > visible.size()) {
    beginRemoveRows({}, int(visible.size()), int(rows_.size() - 1));
    rows_.resize(visible.size());
    endRemoveRows();
  }
  if (count() != before) emit countChanged();
}

int SubtitleLineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant SubtitleLineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const QVariantMap line = SubtitleRules::toVariant(rows_[index.row()]);
  switch (role) {
    case IdRole:
      return line.value("id");
    case OriginalRole:
      return line.value("original");
    case TranslationRole:
      return line.value("translation");
    case IsLiveRole:
      return line.value("isLive");
    default:
      return {};
  }
}

QHash<int, QByteArray> SubtitleLineModel::roleNames() const {
  return {{IdRole, "lineId"},
          {OriginalRole, "original"},
          {TranslationRole, "translation"},
          {IsLiveRole, "isLive"}};
}

}  // namespace quor::design
