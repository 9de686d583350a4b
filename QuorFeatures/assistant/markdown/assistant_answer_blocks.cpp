/*
 * Holds an answer's blocks as list rows and turns each new block list into the smallest run of row
 * signals by position. setBlocks() first rewrites rows that differ, then adds or removes rows at
 * the end. data() only reads what shown() prepared.
 */
#include "QuorFeatures/assistant/markdown/assistant_answer_blocks.h"

#include "QuorFeatures/assistant/markdown/assistant_markdown_text.h"

namespace quor {

AssistantAnswerBlocks::AssistantAnswerBlocks(QObject* parent) : QAbstractListModel(parent) {}

int AssistantAnswerBlocks::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a row has no children.
  return parent.isValid() ? 0 : count();
}

QVariant AssistantAnswerBlocks::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  // The check above keeps the row in range, as at() requires.
  const Shown& shown = blocks_.at(index.row());
  switch (role) {
    case KindRole:
      return AssistantMarkdownText::kindName(shown.block.kind);
    case ItemsRole:
      return shown.items;
    case CodeRole:
      return shown.block.code;
    default:
      return {};
  }
}

QHash<int, QByteArray> AssistantAnswerBlocks::roleNames() const {
  return {{KindRole, "kind"}, {ItemsRole, "items"}, {CodeRole, "code"}};
}

AssistantAnswerBlocks::Shown AssistantAnswerBlocks::shown(const AssistantMarkdownBlock& block) {
  Shown out{block, {}};
  out.items.reserve(block.items.size());
  for (const StyledText& item : block.items)
    out.items.append(AssistantMarkdownText::richText(item));
  return out;
}

void AssistantAnswerBlocks::setBlocks(const QList<AssistantMarkdownBlock>& blocks) {
  const qsizetype kept = std::min(blocks_.size(), blocks.size());
  // The cache hands settled blocks back as the same shared data, so comparing them is cheap.
  for (qsizetype i = 0; i < kept; ++i) {
    if (blocks_.at(i).block == blocks.at(i)) continue;
    blocks_[i] = shown(blocks.at(i));
    const QModelIndex changed = index(static_cast<int>(i));
    // Without a role list every role counts as changed; a block can change kind as text arrives,
    // as "-" is a paragraph but "- " a bullet item.
    emit dataChanged(changed, changed);
  }
  if (blocks_.size() > blocks.size()) {
    beginRemoveRows({}, static_cast<int>(blocks.size()), static_cast<int>(blocks_.size() - 1));
    blocks_.resize(blocks.size());
    endRemoveRows();
  } else if (blocks.size() > blocks_.size()) {
    // Row numbers are inclusive: growing from 3 to 5 blocks announces rows 3 to 4, before blocks_
    // changes.
    beginInsertRows({}, static_cast<int>(blocks_.size()), static_cast<int>(blocks.size() - 1));
    for (qsizetype i = blocks_.size(); i < blocks.size(); ++i) blocks_.append(shown(blocks.at(i)));
    endInsertRows();
  } else {
    // Rows may have been rewritten, but the count is the same.
    return;
  }
  emit countChanged();
}

}  // namespace quor
