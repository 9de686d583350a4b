#pragma once

// One answer's blocks as the markdown view draws them, kept in place while the answer grows: a
// new text's blocks are compared with the kept ones, so the settled blocks stay as they are (their
// delegates too), new ones are inserted and the open last one changes. A block's rich text is made
// once, when the block changes.
//
//   blocks.setBlocks(cache.blocks(id, text));   // the view's Repeater keeps its delegates

#include "QuorFeatures/assistant/markdown/assistant_markdown.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QStringList>

namespace quor {

class AssistantAnswerBlocks : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The panel model keeps one per answer.")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    // "paragraph", "bulletList", "numberedList" or "code".
    KindRole = Qt::UserRole + 1,
    // The rich text of a paragraph (its only item) or of each list item.
    ItemsRole,
    // A code block's raw text, empty otherwise.
    CodeRole,
  };

  explicit AssistantAnswerBlocks(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(blocks_.size()); }
  void setBlocks(const QList<AssistantMarkdownBlock>& blocks);

 signals:
  void countChanged();

 private:
  struct Shown {
    AssistantMarkdownBlock block;
    QStringList items;
  };
  static Shown shown(const AssistantMarkdownBlock& block);

  QList<Shown> blocks_;
};

}  // namespace quor
