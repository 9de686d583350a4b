#pragma once

// Spoken announcements for the views. Qt 6.4 has no announcement call, so a view names an
// accessible item whose name is the text (a card with the alert role) and the announcer raises an
// alert event on it, which screen readers such as Orca read out. It also keeps the last text and
// a count, so views can be checked without an accessibility bus.
//
//   Announcer.announce(card, card.accessibilityText)   // from QML

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace quor::design {

class Announcer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int count READ count NOTIFY announced)
  Q_PROPERTY(QString lastText READ lastText NOTIFY announced)

 public:
  using QObject::QObject;

  // `source` is the item assistive technology reads; its accessible name should be `text`.
  Q_INVOKABLE void announce(QObject* source, const QString& text);

  int count() const { return count_; }
  QString lastText() const { return lastText_; }

 signals:
  void announced(const QString& text);

 private:
  int count_ = 0;
  QString lastText_;
};

}  // namespace quor::design
