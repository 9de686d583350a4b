/*
 * Declares a stateless rules object and a painted caption item for QML. The item keeps its inputs
 * next to the layout computed from them, and its read-only properties are answered from that
 * state. A single signal, layoutChanged, announces all of those derived values.
 */
#pragma once

// The subtitle view's C++ side for QML: the line rules as a singleton and the caption text item
// that draws with the direction of its language.

#include "QuorDesign/subtitle/caption_layout.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QQuickPaintedItem>
#include <QVariant>

namespace quor::design {

class SubtitleRulesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SubtitleRules)
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE bool isBlank(const QString& text) const;
  Q_INVOKABLE bool isRightToLeft(const QString& languageCode) const;
  // The base size of a font-size raw value ("small", "medium", "large"); small for others.
  Q_INVOKABLE double points(const QString& fontSize) const;
};

// Wraps to the item's width and reports the unwrapped width and laid-out height as its implicit
// size, so QML can size it either way.
class IceCaptionText : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(bool centred READ centred WRITE setCentred NOTIFY centredChanged)
  Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY layoutChanged)
  Q_PROPERTY(int lineCount READ lineCount NOTIFY layoutChanged)
  Q_PROPERTY(QRectF firstLineRect READ firstLineRect NOTIFY layoutChanged)
 public:
  explicit IceCaptionText(QQuickItem* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  QString language() const { return language_; }
  void setLanguage(const QString& language);
  QFont font() const { return font_; }
  void setFont(const QFont& font);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  bool centred() const { return centred_; }
  void setCentred(bool centred);
  // Computed from the language on each call; an empty language is left-to-right. A language change
  // reaches bindings through layoutChanged.
  bool rightToLeft() const;
  int lineCount() const { return int(layout_.lines.size()); }
  // Gives an empty rectangle when there are no lines.
  QRectF firstLineRect() const { return layout_.lines.value(0); }

  // Qt Quick may call this on the render thread while the GUI thread waits, so it must not change
  // the item.
  void paint(QPainter* painter) override;

 signals:
  void textChanged();
  void languageChanged();
  void fontChanged();
  void colorChanged();
  void centredChanged();
  // Emitted on every relayout, even when the derived values come out the same.
  void layoutChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  // Must run after a change to the text, language, font, centring or width, or layout_ goes stale.
  void relayout();

  QString text_;
  QString language_;
  QFont font_;
  QColor color_ = Qt::white;
  bool centred_ = false;
  CaptionLayout layout_;
};

}  // namespace quor::design
