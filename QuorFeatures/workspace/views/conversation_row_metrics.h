#pragma once

// The transcript row's lengths and its regular-weight meta font, as typed constants the row's
// bindings read without converting the design system's inset map for every row.

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>

class QQmlEngine;
class QJSEngine;

namespace quor {

class ConversationRowMetrics : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ConversationRowMetrics)
  QML_SINGLETON
  // The card's padding (IceDesktop.rowCardPadding).
  Q_PROPERTY(double top READ top CONSTANT)
  Q_PROPERTY(double leading READ leading CONSTANT)
  Q_PROPERTY(double bottom READ bottom CONSTANT)
  Q_PROPERTY(double trailing READ trailing CONSTANT)
  // How far the focus ring reaches outside the shape it rings.
  Q_PROPERTY(double focusRingOutset READ focusRingOutset CONSTANT)

 public:
  static ConversationRowMetrics* create(QQmlEngine*, QJSEngine*) {
    return new ConversationRowMetrics;
  }

  double top() const;
  double leading() const;
  double bottom() const;
  double trailing() const;
  double focusRingOutset() const;

  // `meta` in regular weight: the row's language and time.
  Q_INVOKABLE QFont metaRegular(const QFont& meta) const;
};

}  // namespace quor
