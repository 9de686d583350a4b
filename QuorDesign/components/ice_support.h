#pragma once

// Small singletons the components share: the one text lookup, the toast's visible time.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QRectF>
#include <QString>

namespace quor::design {

// The single place where a component turns a key into text. Until the localizer is wired in,
// the key is its own text.
class IceStrings : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE QString text(const QString& key) const { return key; }
};

// How long a toast stays up, in milliseconds; settable so tests and hosts can change it.
class IceToastTiming : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int visible READ visible WRITE setVisible NOTIFY visibleChanged)
 public:
  using QObject::QObject;
  static constexpr int kDefaultVisibleMs = 2000;
  int visible() const { return visible_; }
  void setVisible(int ms) {
    if (ms == visible_) return;
    visible_ = ms;
    emit visibleChanged();
  }

 signals:
  void visibleChanged();

 private:
  int visible_ = kDefaultVisibleMs;
};

// The icon button's hit square: the drawn diameter, never below the minimum hit target.
double iconButtonHitSize(double diameter);

class IceIconButtonRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE double hitSize(double diameter) const { return iconButtonHitSize(diameter); }
  // Icon glyph size: 0.48 of the diameter.
  Q_INVOKABLE double glyphSize(double diameter) const { return 0.48 * diameter; }
};

// Tells assistive technology that the layout changed (a toast appeared); counts the notices so
// views can be checked without an accessibility bus.
class IceAnnouncer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int layoutChanges READ layoutChanges NOTIFY layoutChangesChanged)
 public:
  using QObject::QObject;
  Q_INVOKABLE void layoutChanged(QObject* item);
  int layoutChanges() const { return layoutChanges_; }

 signals:
  void layoutChangesChanged();

 private:
  int layoutChanges_ = 0;
};

// Symbol glyphs for QML: the icon font's family and the glyph for a symbol name.
class IceSymbolsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceSymbols)
  QML_SINGLETON
  Q_PROPERTY(QString family READ family CONSTANT)
 public:
  using QObject::QObject;
  QString family() const;
  Q_INVOKABLE QString glyph(const QString& symbol) const;
  // The glyph's drawn outline per pixel of font size, from the pen's origin on the baseline.
  Q_INVOKABLE QRectF inkBounds(const QString& symbol) const;
};

}  // namespace quor::design
